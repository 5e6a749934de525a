// The site archive reader on arbitrary plain archive bytes (the content of
// the compressed container), fed in pieces whose size comes from the input:
// it must end with the end record or a defined refusal, never hand out more
// bytes than a record announces nor more than the input holds, and read the
// same entries however the bytes are split.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/errors/DebuggableException.h"
#include "sites/gathering/SiteArchiveReader.h"
#include "fuzz/SpanReader.h"

namespace {

std::string Read(ConstData bytes, uint32_t step) {
    std::string outcome;
    SpanReader source(bytes, step);
    SiteArchiveReader archive(source);
    try {
        while (archive.NextEntry()) {
            outcome += std::string(archive.Entry().name.CString()) + "|" + std::to_string(archive.Entry().size) + "|";
            // Read half of the entries, leave the others for NextEntry to skip.
            if (archive.Entry().size % 2 == 0) {
                std::vector<byte> area(std::min<uint32_t>(archive.Entry().size, 1 << 16));
                uint32_t total = 0;
                while (!archive.Finished()) {
                    Buffer out(Data(area.data(), static_cast<uint32_t>(area.size())));
                    archive >> out;
                    total += out.UsedLength();
                    if (total > archive.Entry().size || total > bytes.Length()) std::abort();
                }
            }
        }
        outcome += "end";
    } catch (const DebuggableException& e) {
        outcome += e.what();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t step = 1 + data[0] % 13;
    ConstData bytes(data + 1, static_cast<uint32_t>(size - 1));
    if (Read(bytes, step) != Read(bytes, 0xFFFFFFFF)) std::abort();
    return 0;
}
