#include "foundation/languages/TimeParser.h"

using L = TimeLanguage;

TimeParser::TimeParser(TimeRPNSemantics& semantics, const TimeLanguage::Grammar& grammar)
    : m_semantics(semantics), m_parser(grammar, semantics) {}

void TimeParser::Take(L::PartOfSpeech part, int32_t value) {
    m_parser.Append(part);
    m_semantics.PushNumber(value);
    m_parser.Shift();
}

void TimeParser::Take(L::PartOfSpeech part) {
    m_parser.Append(part);
    m_parser.Shift();
}

void TimeParser::AcceptReservedWord(LexemeRange, TimeParsingAction action) { Take(action.part, action.value); }
void TimeParser::AcceptOrdinaryWord(LexemeRange, ConstData) { throw ParsingFailure(); }
void TimeParser::AcceptWordOverflow(LexemeRange) { throw ParsingFailure(); }
void TimeParser::AcceptOneDigit(uint32_t value) { Take(L::OneDigit, static_cast<int32_t>(value)); }
void TimeParser::AcceptTwoDigits(uint32_t value) { Take(L::TwoDigits, static_cast<int32_t>(value)); }
void TimeParser::AcceptThreeDigits(uint32_t value) { Take(L::ThreeDigits, static_cast<int32_t>(value)); }
void TimeParser::AcceptFourDigits(uint32_t value) { Take(L::FourDigits, static_cast<int32_t>(value)); }
void TimeParser::AcceptOtherNumeral() { throw ParsingFailure(); }

void TimeParser::AcceptCharacter(LexemeRange, unsigned char c) {
    switch (c) {
        case ',': return Take(L::Comma);
        case ':': return Take(L::Colon);
        case '+': return Take(L::Plus);
        case '-': return Take(L::Minus);
        default: throw ParsingFailure();
    }
}

void TimeParser::Reset() {
    m_parser.Reset();
    m_semantics.Reset();
}

void TimeParser::AcceptEnd(uint32_t) { m_parser.Flush(); }
