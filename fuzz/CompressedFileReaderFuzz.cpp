// The compressed container reader on arbitrary bytes (given the container's
// signature when they lack it, so that the zlib stream is reached), with a
// byte limit and reading areas of sizes taken from the input: it must end
// with the data or a defined refusal, never past its limit, and give the
// same bytes whatever the area size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "formats/container/CompressedFileReader.h"
#include "formats/container/CompressedFileSignature.h"
#include "fuzz/SpanReader.h"

namespace {

constexpr uint64_t cLimit = 1 << 20;

std::string Read(ConstData container, uint32_t step, uint32_t room) {
    std::string plain;
    try {
        SpanReader source(container, step);
        CompressedFileReader reader(source, cLimit);
        std::vector<byte> area(room);
        while (reader.Unfinished()) {
            Buffer out(Data(area.data(), room));
            reader >> out;
            plain.append(reinterpret_cast<const char*>(out.Used().Start()), out.UsedLength());
            if (plain.size() > cLimit) std::abort();
        }
    } catch (const DebuggableException& error) {
        return std::string("!") + error.what();
    }
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const uint32_t step = 1 + data[0] % 64;
    const uint32_t room = 1 + data[1] % 97;
    std::string container(reinterpret_cast<const char*>(data + 2), size - 2);
    const ConstData signature = CompressedFileSignature();
    if (container.compare(0, signature.Length(), signature.Chars(), signature.Length()) != 0 && (data[0] & 1)) {
        container = std::string(signature.Chars(), signature.Length()) + std::string(4, '\0') + container;
    }
    const ConstData bytes(container.data(), static_cast<uint32_t>(container.size()));
    const std::string whole = Read(bytes, 1 << 20, 65536);
    if (Read(bytes, step, room) != whole) std::abort();
    return 0;
}
