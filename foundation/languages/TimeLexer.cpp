#include "foundation/languages/TimeLexer.h"

#include "foundation/bytes/Ascii.h"

namespace {

using L = TimeLanguage;

constexpr int32_t cHour = 3600;

// In ascending byte order (checked by TokenTable::Sorted in the tests).
const TokenTableAssociation<TimeParsingAction> cReservedWords[] = {
    {"a", {L::MilitaryZone, 1 * cHour}},
    {"apr", {L::MonthName, 4}},
    {"aug", {L::MonthName, 8}},
    {"b", {L::MilitaryZone, 2 * cHour}},
    {"c", {L::MilitaryZone, 3 * cHour}},
    {"cdt", {L::NamedZone, -5 * cHour}},
    {"cst", {L::NamedZone, -6 * cHour}},
    {"d", {L::MilitaryZone, 4 * cHour}},
    {"dec", {L::MonthName, 12}},
    {"e", {L::MilitaryZone, 5 * cHour}},
    {"edt", {L::NamedZone, -4 * cHour}},
    {"est", {L::NamedZone, -5 * cHour}},
    {"f", {L::MilitaryZone, 6 * cHour}},
    {"feb", {L::MonthName, 2}},
    {"fri", {L::WeekdayName, 5}},
    {"g", {L::MilitaryZone, 7 * cHour}},
    {"gmt", {L::NamedZone, 0}},
    {"h", {L::MilitaryZone, 8 * cHour}},
    {"i", {L::MilitaryZone, 9 * cHour}},
    {"jan", {L::MonthName, 1}},
    {"jul", {L::MonthName, 7}},
    {"jun", {L::MonthName, 6}},
    {"k", {L::MilitaryZone, 10 * cHour}},
    {"l", {L::MilitaryZone, 11 * cHour}},
    {"m", {L::MilitaryZone, 12 * cHour}},
    {"mar", {L::MonthName, 3}},
    {"may", {L::MonthName, 5}},
    {"mdt", {L::NamedZone, -6 * cHour}},
    {"mon", {L::WeekdayName, 1}},
    {"mst", {L::NamedZone, -7 * cHour}},
    {"n", {L::MilitaryZone, -1 * cHour}},
    {"nov", {L::MonthName, 11}},
    {"o", {L::MilitaryZone, -2 * cHour}},
    {"oct", {L::MonthName, 10}},
    {"p", {L::MilitaryZone, -3 * cHour}},
    {"pdt", {L::NamedZone, -7 * cHour}},
    {"pst", {L::NamedZone, -8 * cHour}},
    {"q", {L::MilitaryZone, -4 * cHour}},
    {"r", {L::MilitaryZone, -5 * cHour}},
    {"s", {L::MilitaryZone, -6 * cHour}},
    {"sat", {L::WeekdayName, 6}},
    {"sep", {L::MonthName, 9}},
    {"sun", {L::WeekdayName, 0}},
    {"t", {L::MilitaryZone, -7 * cHour}},
    {"thu", {L::WeekdayName, 4}},
    {"tue", {L::WeekdayName, 2}},
    {"u", {L::MilitaryZone, -8 * cHour}},
    {"ut", {L::NamedZone, 0}},
    {"v", {L::MilitaryZone, -9 * cHour}},
    {"w", {L::MilitaryZone, -10 * cHour}},
    {"wed", {L::WeekdayName, 3}},
    {"x", {L::MilitaryZone, -11 * cHour}},
    {"y", {L::MilitaryZone, -12 * cHour}},
    {"z", {L::MilitaryZone, 0}},
    {nullptr, {L::stop, 0}},
};

bool IsDigit(byte b) { return b >= '0' && b <= '9'; }

}  // namespace

void TimeNumeralLexeme::Start(uint32_t) {
    m_value = 0;
    m_digits = 0;
}

void TimeNumeralLexeme::Lex(LexemeRange, ConstBuffer& input) {
    while (!input.Exhausted() && IsDigit(*input.Current())) {
        m_value = m_value * 10 + (*input.Current() - '0');
        ++m_digits;
        input.Advance(1);
    }
    if (input.Exhausted()) return;  // the numeral may go on in the next chunk
    Deliver();
}

void TimeNumeralLexeme::Deliver() {
    switch (m_digits) {
        case 1: return m_acceptor.AcceptOneDigit(m_value);
        case 2: return m_acceptor.AcceptTwoDigits(m_value);
        case 3: return m_acceptor.AcceptThreeDigits(m_value);
        case 4: return m_acceptor.AcceptFourDigits(m_value);
        default: return m_acceptor.AcceptOtherNumeral();
    }
}

const TokenTable<TimeParsingAction>& TimeLexer::ReservedWords() {
    static const TokenTable<TimeParsingAction> words(cReservedWords);
    return words;
}

TimeLexer::TimeLexer(TimeLexemeAcceptor& acceptor)
    : Lexer(acceptor),
      m_word(Ascii::Alphabetic(), Data(m_wordStorage, cWordStorage), Ascii::LowerCase(), ReservedWords(), acceptor),
      m_numeral(acceptor),
      m_space(Ascii::WhiteSpace()),
      m_character(acceptor) {}

Lexeme& TimeLexer::ChooseLexeme(unsigned char first) {
    if (Ascii::WhiteSpace().Contains(first)) return m_space;
    if (Ascii::Alphabetic().Contains(first)) return m_word;
    if (IsDigit(first)) return m_numeral;
    return m_character;
}
