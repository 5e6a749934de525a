#include "foundation/languages/IntervalParser.h"

using L = IntervalLanguage;

IntervalParser::IntervalParser(IntervalRPNSemantics& semantics)
    : m_semantics(semantics), m_parser(IntervalLanguage::TheGrammar(), semantics) {}

void IntervalParser::Take(L::PartOfSpeech part) {
    m_parser.Append(part);
    m_parser.Shift();
}

void IntervalParser::AcceptReservedWord(LexemeRange, L::PartOfSpeech part) { Take(part); }
void IntervalParser::AcceptOrdinaryWord(LexemeRange, ConstData) { throw ParsingFailure(); }
void IntervalParser::AcceptWordOverflow(LexemeRange) { throw ParsingFailure(); }

void IntervalParser::AcceptNumeral(FixedDecimal value) {
    m_parser.Append(L::Number);
    m_semantics.PushNumber(value);
    m_parser.Shift();
}

void IntervalParser::AcceptCharacter(LexemeRange, unsigned char c) {
    switch (c) {
        case '-': return Take(L::Minus);
        case ':': return Take(L::Colon);
        case '+': return Take(L::Plus);
        case ',': return Take(L::Comma);
        default: throw ParsingFailure();
    }
}

void IntervalParser::Reset() {
    m_parser.Reset();
    m_semantics.Reset();
}

void IntervalParser::AcceptEnd(uint32_t) { m_parser.Flush(); }
