/*
 * Takes lexemes off the front of a chunk and reports them to acceptors. For a run of bytes,
 * stopping before the end of the chunk proves that the run is complete, while reaching the end
 * leaves it open for another Lex or for End. Words and numerals therefore keep their partial state
 * in members, which Start clears for the next lexeme.
 */
#include "foundation/languages/Lexemes.h"

namespace {

// The number of leading bytes of data that are members of the set.
uint32_t LeadingMembers(const ByteSet& members, ConstData data) {
    uint32_t n = 0;
    while (n < data.Length() && members.Contains(data[n])) ++n;
    return n;
}

bool IsDigit(byte b) { return b >= '0' && b <= '9'; }

}  // namespace

void CharacterLexeme::Lex(LexemeRange soFar, ConstBuffer& input) {
    // The byte was reported in an earlier chunk. Returning without advancing lets the lexer begin
    // the next lexeme at this same byte.
    if (soFar.begin != soFar.end) return;
    byte c = *input.Current();
    input.Advance(1);
    m_acceptor.AcceptCharacter(LexemeRange{soFar.end, soFar.end + 1}, c);
}

void IgnoredTextLexeme::Lex(LexemeRange, ConstBuffer& input) {
    input.Advance(LeadingMembers(*m_members, input.Unread()));
}

WordLexeme::WordLexeme(const ByteSet& members, Data storage, WordLexemeAcceptor& acceptor)
    : m_members(&members), m_word(storage), m_acceptor(acceptor), m_filter(nullptr) {}

WordLexeme::WordLexeme(const ByteSet& members, Data storage, DataFilter& filter, WordLexemeAcceptor& acceptor)
    : m_members(&members), m_word(storage), m_acceptor(acceptor), m_filter(&filter) {}

void WordLexeme::Start(uint32_t) { m_word.Rewind(); }

void WordLexeme::Lex(LexemeRange soFar, ConstBuffer& input) {
    ConstData rest = input.Unread();
    uint32_t n = LeadingMembers(*m_members, rest);
    // Only a non-member byte after the run proves that the word is over. n is 0 when the word
    // ended exactly with the previous chunk; the stored bytes are then reported now.
    bool endsHere = n < rest.Length();
    LexemeRange whole{soFar.begin, soFar.end + n};
    ConstData piece = rest.Sub(0, n);
    if (endsHere && !m_filter && m_word.UsedLength() == 0) {
        // The whole word lies in this chunk: no copy needed.
        input.Advance(n);
        m_acceptor.AcceptWord(whole, piece);
        return;
    }
    if (m_filter)
        (*m_filter)(piece, m_word);
    else
        m_word << piece;  // what does not fit is dropped; SendBuffer sees the overflow
    input.Advance(n);
    if (endsHere) SendBuffer(whole);
}

void WordLexeme::End(LexemeRange whole) { SendBuffer(whole); }

void WordLexeme::SendBuffer(LexemeRange range) {
    // A full buffer looks the same whether the word just fitted or was cut, so both count as an
    // overflow.
    if (m_word.Exhausted()) {
        m_acceptor.AcceptWordOverflow(range);
        return;
    }
    m_acceptor.AcceptWord(range, m_word.Used());
}

void NumeralLexeme::Start(uint32_t) {
    m_value = 0;
    m_overflow = false;
}

void NumeralLexeme::Lex(LexemeRange soFar, ConstBuffer& input) {
    const unsigned long long cMax = ~0ULL;
    uint32_t n = 0;
    while (!input.Exhausted() && IsDigit(*input.Current())) {
        unsigned d = *input.Current() - '0';
        // Tested before multiplying, so the value never wraps: at 1844674407370955161 a digit 5
        // still fits and gives 2^64 - 1, a digit 6 does not. Later digits cannot clear m_overflow.
        if (m_value <= (cMax - d) / 10)
            m_value = m_value * 10 + d;
        else
            m_overflow = true;
        input.Advance(1);
        ++n;
    }
    if (input.Exhausted()) return;  // the numeral may go on in the next chunk
    Deliver(LexemeRange{soFar.begin, soFar.end + n});
}

void NumeralLexeme::Deliver(LexemeRange range) {
    if (m_overflow) {
        m_acceptor.AcceptNumeralOverflow(range);
        return;
    }
    m_acceptor.AcceptNumeral(range, m_value);
}

void DecimalNumeralLexeme::Start(uint32_t) {
    m_value = 0;
    m_afterPoint = false;
}

void DecimalNumeralLexeme::Lex(LexemeRange, ConstBuffer& input) {
    constexpr int32_t cBase = 10;
    if (!m_afterPoint) {
        while (!input.Exhausted() && IsDigit(*input.Current())) {
            const FixedDecimal digit = *input.Current() - '0';
            m_value = AddFixedDecimals(MultiplyFixedDecimal(m_value, cBase), digit * cFixedDecimalOne);
            input.Advance(1);
        }
        if (!input.Exhausted() && *input.Current() == '.') {
            m_afterPoint = true;
            // In '.25' the 2 weighs a tenth and the 5 a hundredth. The weight is a member, so a
            // fraction split between chunks goes on where it stopped.
            m_weight = cFixedDecimalOne / cBase;
            input.Advance(1);
        }
    }
    if (input.Exhausted()) return;  // the numeral may go on in the next chunk
    // A number without a point passes this loop without a turn, because the byte that stopped it
    // is no digit. A second '.' stops the loop too and is left for the next lexeme.
    while (!input.Exhausted() && IsDigit(*input.Current())) {
        // Past the 24th digit the weight is 0: the digit is dropped.
        m_value = AddFixedDecimals(m_value, (*input.Current() - '0') * m_weight);
        m_weight /= cBase;
        input.Advance(1);
    }
    if (input.Exhausted()) return;
    m_acceptor.AcceptNumeral(m_value);
}

void TextLexeme::Lex(LexemeRange soFar, ConstBuffer& input) {
    ConstData rest = input.Unread();
    uint32_t n = LeadingMembers(*m_members, rest);
    input.Advance(n);
    m_acceptor.AcceptText(soFar, rest.Sub(0, n));
    // When the run fills the chunk, its end is reported by a later Lex, perhaps after an empty
    // piece, or by End.
    if (n < rest.Length()) m_acceptor.AcceptTextEnd(LexemeRange{soFar.begin, soFar.end + n});
}
