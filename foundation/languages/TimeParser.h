// The acceptor of the time lexer: maps each lexeme to its part of speech,
// pushes its value and shifts it through the parser over one of the time
// grammars. Words not in the table, words of 4 letters or more, numerals of
// 5 digits or more and bytes other than ',', ':', '+' and '-' throw
// ParsingFailure. One thread.
#pragma once

#include "foundation/languages/Parser.h"
#include "foundation/languages/TimeLanguage.h"
#include "foundation/languages/TimeLexer.h"

class TimeParser : public TimeLexemeAcceptor {
public:
    TimeParser(TimeRPNSemantics& semantics, const TimeLanguage::Grammar& grammar);

    void AcceptReservedWord(LexemeRange range, TimeParsingAction action) override;
    void AcceptOrdinaryWord(LexemeRange range, ConstData word) override;
    void AcceptWordOverflow(LexemeRange range) override;
    void AcceptOneDigit(uint32_t value) override;
    void AcceptTwoDigits(uint32_t value) override;
    void AcceptThreeDigits(uint32_t value) override;
    void AcceptFourDigits(uint32_t value) override;
    void AcceptOtherNumeral() override;
    void AcceptCharacter(LexemeRange range, unsigned char c) override;
    void Reset() override;
    void AcceptEnd(uint32_t position) override;

private:
    void Take(TimeLanguage::PartOfSpeech part, int32_t value);
    void Take(TimeLanguage::PartOfSpeech part);

    TimeRPNSemantics& m_semantics;
    Parser<TimeLanguage, TimeRPNSemantics> m_parser;
};
