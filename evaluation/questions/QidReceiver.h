// QidReceiver: feeds a whole question text into its Qider and makes sure the
// last line is ended, so a last question without a line break is answered
// too. Owned by its user; main thread only.
#pragma once

#include "evaluation/questions/Qider.h"

class QidReceiver : public LineReceiver {
public:
    QidReceiver(LineReceiver& output, InspectorContext* context, uint32_t maximumValueLength)
        : m_qider(output, context, maximumValueLength) {}

    void Start(uint32_t position = 0) override;
    void Receive(ConstData bytes) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    void ReceiveEnd(uint32_t position = 0) override;

private:
    Qider m_qider;
    LineReceiver* m_target = &m_qider;
    bool m_atLineStart = true;
};
