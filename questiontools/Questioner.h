// Questioner: the reader of a question document, text in lines "name: value"
// (a line beginning with a space or a tab continues the field before it).
// The fields "q" and "x-relevant-when" (ASCII case ignored) are questions:
// the output gets "Q: " and the question goes to the QuestionAsker, which
// writes its answer lines when the next field begins or the document ends;
// continuation lines join the question with one space. The answer fields of
// an earlier run, "a", "e" and "t", are dropped with their continuation
// lines. Any other field is copied as the name, ":" and the value without
// the blanks after the colon; a line without a colon, or whose name does
// not fit in 40 bytes, is copied unchanged. It keeps its state across
// pieces, so any split of the text gives the same output. Fed by a
// LineMaker; bound to its output and asker (neither owned) by operator().
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/streams/LineReceiver.h"
#include "questiontools/QuestionAsker.h"

class Questioner : public LineReceiver {
public:
    static constexpr uint32_t cMaxNameLength = 40;

    Questioner& operator()(LineReceiver& output, QuestionAsker& asker);

    void Start(uint32_t position = 0) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // A pending question is answered; the next document starts afresh.
    void ReceiveEnd(uint32_t position = 0) override;

private:
    enum class State { StartALine, HandleFieldName, EatWhiteSpace, PassText };

    // Each consumes a part of text and returns the rest.
    ConstData StartALine(ConstData text);
    ConstData HandleFieldName(ConstData text);
    ConstData EatWhiteSpace(ConstData text);
    void JudgeName();

    State m_state = State::StartALine;
    byte m_name[cMaxNameLength];
    uint32_t m_nameLength = 0;
    LineReceiver* m_current = &LineReceiver::ignore;
    LineReceiver* m_output = &LineReceiver::ignore;
    QuestionAsker* m_asker = nullptr;
    bool m_passing = false;
};
