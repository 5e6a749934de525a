// The semantics that computes an interval from an interval text: the
// productions' actions work on a fixed stack of 4 exact decimal numbers
// (seconds once an action has made them so), so every digit the text gives
// counts and a text the writer made reads back to its interval. Made fresh
// for each text by TextToInterval; one thread.
#pragma once

#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/FixedDecimal.h"
#include "foundation/languages/IntervalLanguage.h"
#include "foundation/time/TimeInterval.h"

class IntervalAutomaton : public IntervalRPNSemantics {
public:
    IntervalAutomaton();
    IntervalAutomaton(const IntervalAutomaton&) = delete;
    IntervalAutomaton& operator=(const IntervalAutomaton&) = delete;

    void Reset() override;
    // Throws StackFull when 4 numbers wait already.
    void PushNumber(FixedDecimal x) override;
    void MakeDays() override;
    void MakeHoursMinutesSeconds() override;
    void AddTimes() override;
    void Negate() override;

    // The number on top in microseconds, truncated toward zero; values out
    // of the 64-bit range give the largest or the smallest interval.
    TimeInterval Result() const;

private:
    static constexpr unsigned cNumbers = 4;

    FixedDecimal& Number(unsigned depth) const;  // 0 is the top

    FixedDecimal m_storage[cNumbers];
    FiniteStackBase m_numbers;
};

// Microseconds for a count of seconds: truncated toward zero, clamped to the
// 64-bit range. 2^63 microseconds itself is out of range.
int64_t ClampedMicroseconds(FixedDecimal seconds);
