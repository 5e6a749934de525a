// The lexer of the time language: white space is skipped, letters make
// reserved words (lower-cased, at most 3 letters), digits make numerals
// reported by their digit count, any other byte is a one-byte character. A
// lexer belongs to one thread; the word table is shared read-only.
#pragma once

#include <cstdint>

#include "foundation/languages/LexemeAcceptors.h"
#include "foundation/languages/Lexemes.h"
#include "foundation/languages/Lexer.h"
#include "foundation/languages/TimeLanguage.h"
#include "foundation/containers/TokenTable.h"

class TimeNumeralLexemeAcceptor {
public:
    virtual ~TimeNumeralLexemeAcceptor() = default;
    virtual void AcceptOneDigit(uint32_t value) = 0;
    virtual void AcceptTwoDigits(uint32_t value) = 0;
    virtual void AcceptThreeDigits(uint32_t value) = 0;
    virtual void AcceptFourDigits(uint32_t value) = 0;
    // Five digits or more.
    virtual void AcceptOtherNumeral() = 0;
};

// A run of '0' to '9'; leading zeros count as digits ('0100' is four digits
// of value 100).
class TimeNumeralLexeme : public Lexeme {
public:
    explicit TimeNumeralLexeme(TimeNumeralLexemeAcceptor& acceptor)
        : m_acceptor(acceptor), m_value(0), m_digits(0) {}

    void Start(uint32_t start) override;
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange) override { Deliver(); }

private:
    void Deliver();

    TimeNumeralLexemeAcceptor& m_acceptor;
    uint32_t m_value;  // wraps for long runs, which are reported without it
    uint32_t m_digits;
};

class TimeLexemeAcceptor : public ReservedWordAcceptor<TimeParsingAction>,
                           public TimeNumeralLexemeAcceptor,
                           public CharacterLexemeAcceptor,
                           public EndLexemeAcceptor {};

class TimeLexer : public Lexer {
public:
    explicit TimeLexer(TimeLexemeAcceptor& acceptor);

    // The 54 weekday, month, zone and military-zone words, lower case,
    // sorted; absent words give part `stop`.
    static const TokenTable<TimeParsingAction>& ReservedWords();

protected:
    Lexeme& ChooseLexeme(unsigned char first) override;

private:
    // Words of at most 3 letters; a longer word overflows.
    static constexpr unsigned cWordStorage = 4;

    byte m_wordStorage[cWordStorage];
    ReservedWordLexeme<TimeParsingAction> m_word;
    TimeNumeralLexeme m_numeral;
    IgnoredTextLexeme m_space;
    CharacterLexeme m_character;
};
