#include "foundation/languages/IntervalLexer.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/lifetime/ProcessWide.h"

namespace {

using L = IntervalLanguage;

// In ascending byte order (checked by TokenTable::Sorted in the tests).
const TokenTableAssociation<L::PartOfSpeech> cReservedWords[] = {
    {"day", L::DayWord},
    {"days", L::DayWord},
    {nullptr, L::stop},
};

ByteSet MakeNumericWithPeriod() {
    ByteSet set = Ascii::Numeric();
    set.Add('.');
    return set;
}

}  // namespace

const TokenTable<L::PartOfSpeech>& IntervalLexer::ReservedWords() {
    static const TokenTable<L::PartOfSpeech> words(cReservedWords);
    return words;
}

const ByteSet& IntervalLexer::NumericWithPeriod() {
    static ProcessWide<const ByteSet> set{MakeNumericWithPeriod()};
    return *set;
}

IntervalLexer::IntervalLexer(IntervalLexemeAcceptor& acceptor)
    : Lexer(acceptor),
      m_word(Ascii::Alphabetic(), Data(m_wordStorage, cWordStorage), Ascii::LowerCase(), ReservedWords(), acceptor),
      m_numeral(acceptor),
      m_space(Ascii::WhiteSpace()),
      m_character(acceptor) {}

Lexeme& IntervalLexer::ChooseLexeme(unsigned char first) {
    if (Ascii::WhiteSpace().Contains(first)) return m_space;
    if (Ascii::Alphabetic().Contains(first)) return m_word;
    if (NumericWithPeriod().Contains(first)) return m_numeral;
    return m_character;
}
