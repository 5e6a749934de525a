#include "foundation/TextToTime.h"

#include "foundation/DataReceiver.h"
#include "foundation/TimeAutomaton.h"
#include "foundation/TimeLexer.h"
#include "foundation/TimeParser.h"

namespace {

// Runs the whole text through the lexer, the parser over the grammar and
// the automaton.
void Parse(ConstData text, const TimeLanguage::Grammar& grammar, TimeAutomaton& automaton) {
    TimeParser parser(automaton, grammar);
    TimeLexer lexer(parser);
    StartReceiveAndEnd(lexer, text);
}

void CheckDate(const TimeAutomaton& automaton) {
    if (!automaton.Date().Valid()) throw NoSuchDate();
}

void CheckTimeOfDay(const TimeAutomaton& automaton) {
    if (!automaton.Time().Valid()) throw NoSuchTimeOfDay();
}

void CheckDay(const TimeAutomaton& automaton) {
    if (!automaton.DayMatches()) throw WrongDayOfWeek();
}

void ParseTime(ConstData text, TimeAutomaton& automaton) {
    Parse(text, TimeLanguage::TheGrammar(), automaton);
    CheckDate(automaton);
    CheckTimeOfDay(automaton);
    CheckDay(automaton);
}

void ParseZonedTimeOfDay(ConstData text, TimeAutomaton& automaton) {
    Parse(text, TimeLanguage::ZonedTimeOfDayGrammar(), automaton);
    CheckTimeOfDay(automaton);
}

TimeObject MakeTime(const TimeAutomaton& automaton, TimeZone zone) {
    TimeObject time;
    time.date = automaton.Date();
    time.time = automaton.Time();
    time.zone = zone;
    return time;
}

ZonedTimeOfDay MakeZonedTimeOfDay(const TimeAutomaton& automaton, TimeZone zone) {
    ZonedTimeOfDay time;
    time.time = automaton.Time();
    time.zone = zone;
    return time;
}

}  // namespace

TimeObject TextToTime(ConstData text) {
    TimeAutomaton automaton;
    ParseTime(text, automaton);
    if (!automaton.ZoneSet()) throw NoTimeZone();
    return MakeTime(automaton, automaton.Zone());
}

TimeObject TextToTime(ConstData text, TimeZone zone) {
    TimeAutomaton automaton;
    ParseTime(text, automaton);
    if (!automaton.ZoneSet()) return MakeTime(automaton, zone);
    TimeObject time = MakeTime(automaton, automaton.Zone());
    time.SetTimeZone(zone);
    return time;
}

DateRecord TextToDate(ConstData text) {
    TimeAutomaton automaton;
    Parse(text, TimeLanguage::DateGrammar(), automaton);
    CheckDate(automaton);
    CheckDay(automaton);
    return automaton.Date();
}

TimeOfDay TextToTimeOfDay(ConstData text) {
    TimeAutomaton automaton;
    Parse(text, TimeLanguage::TimeOfDayGrammar(), automaton);
    CheckTimeOfDay(automaton);
    return automaton.Time();
}

ZonedTimeOfDay TextToZonedTimeOfDay(ConstData text) {
    TimeAutomaton automaton;
    ParseZonedTimeOfDay(text, automaton);
    if (!automaton.ZoneSet()) throw NoTimeZone();
    return MakeZonedTimeOfDay(automaton, automaton.Zone());
}

ZonedTimeOfDay TextToZonedTimeOfDay(ConstData text, TimeZone zone) {
    TimeAutomaton automaton;
    ParseZonedTimeOfDay(text, automaton);
    if (!automaton.ZoneSet()) return MakeZonedTimeOfDay(automaton, zone);
    ZonedTimeOfDay time = MakeZonedTimeOfDay(automaton, automaton.Zone());
    time.SetTimeZone(zone);
    return time;
}
