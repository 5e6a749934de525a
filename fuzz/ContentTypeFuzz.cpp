// The structured-field lexer and the content-type reader on arbitrary bytes:
// the lexer must make progress over any byte, and the reader must read the
// same type and parameters however the value is cut.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

namespace {

std::string Read(ConstData value, uint32_t step) {
    ContentTypeReceiver type;
    StructuredFieldMaker lexer(type);
    try {
        lexer.Start();
        for (uint32_t at = 0; at < value.Length(); at += step) {
            const uint32_t length = value.Length() - at < step ? value.Length() - at : step;
            lexer.Receive(ConstData(value.Start() + at, length));
        }
        lexer.ReceiveEnd();
    } catch (const DebuggableException& error) {
        return std::string("!") + error.what();
    }
    std::string result = std::to_string(type.Type().Code()) + "/" + std::to_string(type.MajorType().Code()) + "/" +
                         std::to_string(type.HashAlgorithms());
    for (ConstData part : {type.Boundary(), type.TypeParameter(), type.Protocol(), type.CharacterSet()}) {
        result += "|" + std::string(part.Chars(), part.Length());
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint32_t step = 1 + data[0] % 13;
    const ConstData value(data + 1, static_cast<uint32_t>(size - 1));
    if (Read(value, step) != Read(value, value.Length() + 1)) std::abort();
    return 0;
}
