// ModuleFileLineReceiver: the body lines of a module message on their way to
// the module file. With the base64 flag each line's text is decoded, however
// long it is, and the bytes go to the target; without it the text goes to the
// target unchanged (line breaks are not written either way). The target and
// the filter belong to the caller; one thread at a time.
#pragma once

#include "foundation/streams/DataFilter.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

class ModuleFileLineReceiver : public LineReceiver {
public:
    ModuleFileLineReceiver(DataReceiver& target, DataFilter& filter) : m_target(target), m_filter(filter) {}

    void SetBase64(bool base64) { m_base64 = base64; }
    bool Base64() const { return m_base64; }

    // Throws what the target throws (the file layer's errors).
    void Receive(ConstData text) override;

private:
    // Decoded bytes are passed on in pieces of this size; a line is decoded
    // piece after piece until all of it is used.
    static constexpr uint32_t cDecodedPieceSize = 256;

    bool m_base64 = false;
    DataReceiver& m_target;
    DataFilter& m_filter;
};
