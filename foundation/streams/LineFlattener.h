// Turns lines back into bytes: line text is passed on unchanged and every
// break becomes the flattener's own break text, whatever bytes the break had
// (or none). The break texts cr, lf, crlf, space and nothing are constants
// fixed at compile time, safe from any thread. A flattener is owned by its
// caller, one thread at a time; exceptions of the output pass through.
//   lineMaker(flattener(LineFlattener::crlf, out))  // LF text to CR LF text
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

// A break text known at compile time; it reads as a ConstData.
struct LineBreakText {
    const char* text;
    uint32_t length;
    operator ConstData() const { return ConstData(text, length); }  // NOLINT: reads as a span
};

class LineFlattener : public LineReceiver {
public:
    LineFlattener() = default;
    LineFlattener(ConstData lineBreak, DataReceiver& output) : m_lineBreak(lineBreak), m_output(&output) {}

    // Sets the break text and the output; returns the flattener.
    LineReceiver& operator()(ConstData lineBreak, DataReceiver& output) {
        m_lineBreak = lineBreak;
        m_output = &output;
        return *this;
    }

    // The output's Start().
    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    // The output receives the break text in place of the break bytes.
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // The output's ReceiveEnd(); then the output is forgotten.
    void ReceiveEnd(uint32_t position) override;

    static constexpr LineBreakText cr{"\r", 1};
    static constexpr LineBreakText lf{"\n", 1};
    static constexpr LineBreakText crlf{"\r\n", 2};
    static constexpr LineBreakText space{" ", 1};
    static constexpr LineBreakText nothing{"", 0};

private:
    ConstData m_lineBreak;
    DataReceiver* m_output = &DataReceiver::ignore;
};
