// MultipartBoundaryMaker: the multipart splitting of MultipartSplitter
// reported as events to a MultipartBoundaryReceiver instead of switching
// receivers: section lines, and each delimiter line as a boundary event whose
// range covers the line break before it (which belongs to the delimiter) up
// to the end of its own line break (from the start of the line when a
// delimiter line follows another directly, so that an empty part never ends
// before it begins). Lines after the closing delimiter are
// passed on without being compared. Nothing is buffered or allocated; the
// maker does not own its receiver; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/Range.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/DelimiterPattern.h"
#include "formats/mime/MultipartBoundaryReceiver.h"

class MultipartBoundaryMaker : public LineReceiver {
public:
    // Throws MultipartBoundaryTooLong.
    LineReceiver& operator()(ConstData boundary, MultipartBoundaryReceiver& receiver) {
        m_pattern.Set(boundary);
        m_receiver = &receiver;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    void ReceiveEnd(uint32_t position) override;

    // The current line began with "--" boundary (at most 2 pattern bytes remain).
    bool FoundBoundaryLine() const { return m_pattern.Length() - m_matched <= 2; }
    // The current line began with "--" boundary "--".
    bool FoundEndMarker() const { return m_pattern.Length() == m_matched; }

private:
    void FlushHeld();
    // True when the line was a delimiter line.
    bool FinishLine(uint32_t position);

    MultipartBoundaryReceiver* m_receiver = nullptr;
    DelimiterPattern m_pattern;
    uint32_t m_matched = 0;
    Range<uint32_t> m_heldBreak;
    bool m_breakHeld = false;
    bool m_lineDecided = false;
    bool m_afterFinal = false;
};
