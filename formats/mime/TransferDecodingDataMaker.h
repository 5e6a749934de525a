// TransferDecodingDataMaker: picks the decoder of a body from its
// "content-transfer-encoding" value, compared byte for byte and
// case-sensitively as the header reader gave it (leading blanks removed,
// trailing ones kept): "base64" decodes base64, "quoted-printable" decodes
// quoted-printable and writes each line break as CR LF, and every other name
// (none, "7bit", "8bit", unknown ones) passes the body undecoded with CR LF
// line breaks. One thread at a time; the returned receiver belongs to the maker.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/Base64DecodingDataMaker.h"
#include "formats/mime/QuotedPrintableLineMaker.h"

class TransferDecodingDataMaker {
public:
    // The LineReceiver to feed the body's lines to; the decoded bytes go to target.
    LineReceiver& operator()(ConstData encoding, DataReceiver& target);

private:
    QuotedPrintableLineMaker m_quotedPrintable;
    Base64DecodingDataMaker m_base64;
    LineFlattener m_flattener;
};
