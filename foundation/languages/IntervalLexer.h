// The lexer of the interval language: white space is skipped, letters make
// the words "day" and "days" (lower-cased, at most 4 letters), digits and
// '.' make decimal numerals (read exactly), any other byte is a one-byte
// character.
// A lexer belongs to one thread; the word table and byte set are shared.
#pragma once

#include "foundation/bytes/ByteSet.h"
#include "foundation/languages/IntervalLanguage.h"
#include "foundation/languages/LexemeAcceptors.h"
#include "foundation/languages/Lexemes.h"
#include "foundation/languages/Lexer.h"
#include "foundation/containers/TokenTable.h"

class IntervalLexemeAcceptor : public ReservedWordAcceptor<IntervalLanguage::PartOfSpeech>,
                               public DecimalNumeralLexemeAcceptor,
                               public CharacterLexemeAcceptor,
                               public EndLexemeAcceptor {};

class IntervalLexer : public Lexer {
public:
    explicit IntervalLexer(IntervalLexemeAcceptor& acceptor);

    // "day" and "days", both `DayWord`; absent words give `stop`.
    static const TokenTable<IntervalLanguage::PartOfSpeech>& ReservedWords();
    // '0' to '9' and '.'.
    static const ByteSet& NumericWithPeriod();

protected:
    Lexeme& ChooseLexeme(unsigned char first) override;

private:
    // Words of at most 4 letters; a longer word overflows.
    static constexpr unsigned cWordStorage = 5;

    byte m_wordStorage[cWordStorage];
    ReservedWordLexeme<IntervalLanguage::PartOfSpeech> m_word;
    DecimalNumeralLexeme m_numeral;
    IgnoredTextLexeme m_space;
    CharacterLexeme m_character;
};
