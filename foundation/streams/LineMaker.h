// Cuts a byte stream into lines for a LineReceiver. A break is CR, LF, CR LF
// or LF CR (a pair counts once, also when a chunk boundary falls between its
// two bytes); CR CR and LF LF are two breaks. Line text is passed on as spans
// into the caller's chunks, never copied; positions count bytes from the
// position given to Start. The maker is owned by its caller, one thread at a
// time; exceptions of the output pass through unchanged.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

class LineMaker : public DataReceiver {
public:
    // Without an output the lines go to LineReceiver::ignore.
    LineMaker() = default;
    explicit LineMaker(LineReceiver& output) : m_output(&output) {}

    // Connects the output and returns the maker as the stage's DataReceiver.
    DataReceiver& operator()(LineReceiver& output) {
        m_output = &output;
        return *this;
    }

    using DataReceiver::Receive;
    // Position 0, no pending break, then the output's Start(0).
    void Start() override { Start(0); }
    // The same from the given position.
    void Start(uint32_t position);
    void Receive(ConstData data) override;
    // Reports a break still pending as one byte, then the output's ReceiveEnd.
    void ReceiveEnd() override;

private:
    void ReportBreak(uint32_t length);

    LineReceiver* m_output = &LineReceiver::ignore;
    uint32_t m_position = 0;  // stream position of the next unreported byte
    byte m_pendingBreak = 0;  // 0, or the byte that would make the last break two bytes long
};
