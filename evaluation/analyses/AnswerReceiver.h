// AnswerReceiver: copies one property's lines out of the results file of the
// previous report into the new results, for a property that is not due.
// Fed by a LineMaker from the position where the previous property's copy
// stopped (results files are sorted by key, so one forward pass serves a
// whole list): a line that begins with the key's decimal text followed by a
// non-digit goes to the output unchanged, a line of a smaller key is
// skipped, and the first line of a key not smaller ends the copy with
// NoMoreAnswers. Owned by its caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineReceiver.h"

// The copy reached a line of a later property.
ZIV_EXCEPTION_CLASS(NoMoreAnswers, DebuggableException);

class AnswerReceiver : public LineReceiver {
public:
    // The leading bytes of a line looked at before it is judged.
    static constexpr uint32_t cWindow = 40;

    // output is not owned.
    AnswerReceiver(LineReceiver& output, uint64_t key);

    // position: where the reading starts; it is the last seek until a line break.
    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // A last line without a line break that was being copied is ended, so
    // the next property's lines start on a line of their own.
    void ReceiveEnd(uint32_t position) override;

    // The position just after the last line break seen: the start of the
    // first line not consumed (the one that raised NoMoreAnswers, or the end).
    uint32_t GetLastSeek() const { return m_lastSeek; }

private:
    enum class LineState { Collecting, Copying, Skipping };

    // Judges the collected bytes: copy (the window goes out first) or skip;
    // NoMoreAnswers for a later key.
    void Judge();

    LineReceiver& m_output;
    char m_keyText[24];
    uint32_t m_keyLength;
    uint64_t m_key;
    byte m_window[cWindow];
    uint32_t m_collected = 0;
    LineState m_state = LineState::Collecting;
    uint32_t m_lastSeek = 0;
};
