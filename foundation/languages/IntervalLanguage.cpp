#include "foundation/languages/IntervalLanguage.h"

#include "foundation/lifetime/ProcessWide.h"

namespace {

using L = IntervalLanguage;
using S = IntervalRPNSemantics;
template <unsigned N>
using Rule = ProductionRule<L, S, N>;

L::Grammar BuildGrammar() {
    static Rule<2> dayCount{L::DayCount, &S::MakeDays, {L::Number, L::DayWord}};
    static Rule<5> hourMinuteSecond{
        L::HourMinuteSecond, &S::MakeHoursMinutesSeconds, {L::Number, L::Colon, L::Number, L::Colon, L::Number}};
    static Rule<3> both{L::Amount, &S::AddTimes, {L::DayCount, L::Comma, L::HourMinuteSecond}};
    static Rule<1> days{L::Amount, nullptr, {L::DayCount}};
    static Rule<1> time{L::Amount, nullptr, {L::HourMinuteSecond}};
    static Rule<2> negative{L::stop, &S::Negate, {L::Minus, L::Amount}};
    static Rule<2> positive{L::stop, nullptr, {L::Plus, L::Amount}};
    static Rule<1> unsignedAmount{L::stop, nullptr, {L::Amount}};

    L::Grammar grammar;
    dayCount.AttachTo(grammar);
    hourMinuteSecond.AttachTo(grammar);
    both.AttachTo(grammar);
    days.AttachTo(grammar);
    time.AttachTo(grammar);
    negative.AttachTo(grammar);
    positive.AttachTo(grammar);
    unsignedAmount.AttachTo(grammar);
    return grammar;
}

}  // namespace

const L::Grammar& IntervalLanguage::TheGrammar() {
    static ProcessWide<const L::Grammar> grammar{BuildGrammar()};
    return *grammar;
}
