// MultipartSplitter: cuts a multipart body (RFC 2046) into its parts and
// feeds each part, one after the other, to one downstream LineReceiver
// (usually a MessageMaker, so each part is read as a message of its own):
// Start at the byte after the delimiter line, the part's lines, ReceiveEnd at
// the begin of the line break before the next delimiter line. That line
// break belongs to the delimiter, so it is held back until the next line is
// known not to be one. The preamble and the epilogue are dropped; text after
// the boundary on a delimiter line is dropped; a body without a closing
// delimiter ends its last part at the end of the stream. Lines are compared
// as they stream, nothing is buffered or allocated; a run of whole lines is
// searched for the next delimiter line with memmem and the lines before it
// go down as one run. The splitter does not own
// its receiver; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/Range.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/DelimiterPattern.h"

class MultipartSplitter : public LineReceiver {
public:
    MultipartSplitter() = default;
    // Throws MultipartBoundaryTooLong.
    MultipartSplitter(LineReceiver& partReceiver, ConstData boundary)
        : m_pattern(boundary), m_partReceiver(&partReceiver) {}
    MultipartSplitter(const MultipartSplitter&) = delete;
    MultipartSplitter& operator=(const MultipartSplitter&) = delete;

    // Throws MultipartBoundaryTooLong.
    LineReceiver& operator()(LineReceiver& partReceiver, ConstData boundary) {
        m_pattern.Set(boundary);
        m_partReceiver = &partReceiver;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    void ReceiveLines(ConstData lines, uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    enum State : uint32_t { cPreamble = 0, cInPart = 1, cAfterFinal = 2 };

    uint32_t Remaining() const { return m_pattern.Length() - m_matched; }
    void GiveUpMatch();
    // The first line start in [from, end) of the run that begins at
    // runStart whose line begins as a delimiter line does, or end.
    const byte* FindDelimiterLine(const byte* runStart, const byte* from, const byte* end) const;
    // Passes the lines [from, to) of the current section on, holding back
    // their last break (it may belong to a delimiter line).
    void PassLinesHoldingBreak(const byte* from, const byte* to, uint32_t position);
    // The current line was a delimiter line: the section before it ends.
    void EndSectionAtDelimiter(uint32_t nextStart);

    DelimiterPattern m_pattern;
    uint32_t m_matched = 0;
    bool m_matching = true;
    bool m_noHeldBreak = true;
    State m_state = cPreamble;
    Range<uint32_t> m_heldBreak;
    LineReceiver* m_partReceiver = &LineReceiver::ignore;
    LineReceiver* m_current = &LineReceiver::ignore;
};
