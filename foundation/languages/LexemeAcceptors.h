// The interfaces through which lexemes report what they read: a character, a
// word, a reserved word, a numeral, a run of text, the end of the text. A
// language's acceptor combines the ones its lexer needs; ranges are byte
// offsets from the lexer's last Start. Acceptors belong to one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"
#include "foundation/languages/FixedDecimal.h"

using LexemeRange = Range<uint32_t>;

// Told when the lexer starts a text (Reset) and when the text ends.
class EndLexemeAcceptor {
public:
    virtual ~EndLexemeAcceptor() = default;
    virtual void Reset() {}
    virtual void AcceptEnd(uint32_t position) = 0;
};

class CharacterLexemeAcceptor {
public:
    virtual ~CharacterLexemeAcceptor() = default;
    virtual void AcceptCharacter(LexemeRange range, unsigned char c) = 0;
};

class WordLexemeAcceptor {
public:
    virtual ~WordLexemeAcceptor() = default;
    virtual void AcceptWord(LexemeRange range, ConstData word) = 0;
    // The word did not fit its storage; it is not handed on.
    virtual void AcceptWordOverflow(LexemeRange range) = 0;
};

// A word looked up in a word table: found words come with the table's value.
template <typename T>
class ReservedWordAcceptor {
public:
    virtual ~ReservedWordAcceptor() = default;
    virtual void AcceptReservedWord(LexemeRange range, T value) = 0;
    virtual void AcceptOrdinaryWord(LexemeRange range, ConstData word) = 0;
    virtual void AcceptWordOverflow(LexemeRange range) = 0;
};

class NumeralLexemeAcceptor {
public:
    virtual ~NumeralLexemeAcceptor() = default;
    virtual void AcceptNumeral(LexemeRange range, unsigned long long value) = 0;
    // The digits stand for a value above 2^64 - 1.
    virtual void AcceptNumeralOverflow(LexemeRange range) = 0;
};

class DecimalNumeralLexemeAcceptor {
public:
    virtual ~DecimalNumeralLexemeAcceptor() = default;
    virtual void AcceptNumeral(FixedDecimal value) = 0;
};

// A run of text arrives in pieces, one per Lex call, then its end.
class TextLexemeAcceptor {
public:
    virtual ~TextLexemeAcceptor() = default;
    virtual void AcceptText(LexemeRange range, ConstData piece) = 0;
    virtual void AcceptTextEnd(LexemeRange) {}
};
