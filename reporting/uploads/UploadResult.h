// UploadResult: the relay's judgement of one uploaded piece, read from the
// value of its "x-ziv-upload-result" response header:
//   Success=<bytes held>,<rate in bytes per second>,<largest piece>
// The prefix is compared without regard to case; each value is the first run
// of decimal digits in its field (0 when the field has none); a run too long
// for its type gives the type's largest value. A plain value; any thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

struct UploadResult {
    enum class Form {
        cGood,
        // The value does not begin with "Success=".
        cNoSuccess,
        cNoFirstComma,
        cNoSecondComma,
    };

    static constexpr char cSuccessPrefix[] = "Success=";

    // Reads a header value (its leading blanks already dropped). Never throws.
    static UploadResult Parse(ConstData value);

    Form form = Form::cNoSuccess;
    // Bytes of the file the relay holds.
    uint64_t held = 0;
    // 0: the relay sets no rate.
    uint64_t rate = 0;
    // 0: the relay sets no limit.
    uint32_t limit = 0;
};
