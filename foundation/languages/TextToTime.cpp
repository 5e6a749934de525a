#include "foundation/languages/TextToTime.h"

#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/TimeAutomaton.h"
#include "foundation/languages/TimeLexer.h"
#include "foundation/languages/TimeParser.h"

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

// The parsed value in the zone its text names; NoTimeZone when it names none.
template <typename T>
T InNamedZone(const TimeAutomaton& automaton, T (*make)(const TimeAutomaton&, TimeZone)) {
    if (!automaton.ZoneSet()) throw NoTimeZone();
    return make(automaton, automaton.Zone());
}

// The parsed value in zone: a text naming no zone is civil time there
// already; one naming a zone is the same moment put into zone.
template <typename T>
T InZone(const TimeAutomaton& automaton, TimeZone zone, T (*make)(const TimeAutomaton&, TimeZone)) {
    if (!automaton.ZoneSet()) return make(automaton, zone);
    T value = make(automaton, automaton.Zone());
    value.SetTimeZone(zone);
    return value;
}

}  // namespace

TimeObject TextToTime(ConstData text) {
    TimeAutomaton automaton;
    ParseTime(text, automaton);
    return InNamedZone(automaton, MakeTime);
}

TimeObject TextToTime(ConstData text, TimeZone zone) {
    TimeAutomaton automaton;
    ParseTime(text, automaton);
    return InZone(automaton, zone, MakeTime);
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
    return InNamedZone(automaton, MakeZonedTimeOfDay);
}

ZonedTimeOfDay TextToZonedTimeOfDay(ConstData text, TimeZone zone) {
    TimeAutomaton automaton;
    ParseZonedTimeOfDay(text, automaton);
    return InZone(automaton, zone, MakeZonedTimeOfDay);
}
