#include "formats/container/CompressedFileSignature.h"

ConstData CompressedFileSignature() {
    static const byte signature[cCompressedFileSignatureLength] = {'#', '#', 'S', 'C', '0', '0', '1', 0x00};
    return ConstData(signature, cCompressedFileSignatureLength);
}
