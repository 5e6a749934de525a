// Qider: reads a text of question lines, "q" (or "Q"), an id of at most 40
// bytes, ":", optional blanks and the relevance, and has its QidAsker answer
// each question when the next line starts or the text ends. Every other line
// is ignored, so is a line whose id is longer than 40 bytes or that has no
// ":". Fed as a LineReceiver (a LineMaker over the text, or QidReceiver).
// Owned by its user; main thread only.
#pragma once

#include <cstdint>

#include "evaluation/questions/QidAsker.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/streams/LineReceiver.h"

class Qider : public LineReceiver {
public:
    // output gets the answer lines (not owned, through the QidAsker); the
    // engine must be bound.
    Qider(LineReceiver& output, InspectorContext* context, uint32_t maximumValueLength);

    void Start(uint32_t position = 0) override;
    void Receive(ConstData bytes) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    void ReceiveEnd(uint32_t position = 0) override;

private:
    enum class State { StartOfLine, FieldName, SkipWhiteSpace, PassText };

    // Each consumes a part of bytes and returns the rest.
    ConstData StartOfLine(ConstData bytes);
    ConstData FieldName(ConstData bytes);
    ConstData SkipWhiteSpace(ConstData bytes);

    State m_state = State::StartOfLine;
    byte m_name[QidAsker::cMaxIdLength];
    uint32_t m_nameLength = 0;
    LineReceiver* m_target = &LineReceiver::ignore;
    bool m_skipLine = false;
    QidAsker m_asker;
};
