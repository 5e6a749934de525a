// The acceptor of the interval lexer: maps each lexeme to its part of
// speech, pushes numbers and shifts them through the parser over the
// interval grammar. Words other than "day" and "days", and bytes other than
// '-', ':', '+' and ',', throw ParsingFailure. One thread.
#pragma once

#include "foundation/languages/IntervalLanguage.h"
#include "foundation/languages/IntervalLexer.h"
#include "foundation/languages/Parser.h"

class IntervalParser : public IntervalLexemeAcceptor {
public:
    explicit IntervalParser(IntervalRPNSemantics& semantics);

    void AcceptReservedWord(LexemeRange range, IntervalLanguage::PartOfSpeech part) override;
    void AcceptOrdinaryWord(LexemeRange range, ConstData word) override;
    void AcceptWordOverflow(LexemeRange range) override;
    void AcceptNumeral(FixedDecimal value) override;
    void AcceptCharacter(LexemeRange range, unsigned char c) override;
    void Reset() override;
    void AcceptEnd(uint32_t position) override;

private:
    void Take(IntervalLanguage::PartOfSpeech part);

    IntervalRPNSemantics& m_semantics;
    Parser<IntervalLanguage, IntervalRPNSemantics> m_parser;
};
