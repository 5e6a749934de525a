#include "formats/mime/TransferDecodingDataMaker.h"

LineReceiver& TransferDecodingDataMaker::operator()(ConstData encoding, DataReceiver& target) {
    if (encoding == ConstData("base64")) return m_base64(target);
    LineReceiver& flattened = m_flattener(LineFlattener::crlf, target);
    if (encoding == ConstData("quoted-printable")) return m_quotedPrintable(flattened);
    return flattened;
}
