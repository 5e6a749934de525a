/*
 * Fills a caller's version from text: the lexer reports numerals back to the maker that owns it,
 * and the maker stores them through a pointer moving along the target. The end of the text sets
 * the remaining parts to 0.
 */
#include "foundation/languages/ManyVersionMaker.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ByteSet.h"

ManyVersionLexer::ManyVersionLexer(ManyVersionLexemeAcceptor& acceptor)
    : Lexer(acceptor),
      m_character(acceptor),
      m_numeral(acceptor),
      m_space(Ascii::WhiteSpace()),
      m_text(ByteSet::All(), acceptor) {}

Lexeme& ManyVersionLexer::ChooseLexeme(unsigned char first) {
    if (first == ',') return m_character;
    if (first >= '0' && first <= '9') return m_numeral;
    if (Ascii::WhiteSpace().Contains(first)) return m_space;
    // This lexeme accepts every byte, so it stays open to the end of the text: '1,2x3' gives the
    // parts 1 and 2.
    return m_text;
}

ManyVersionMaker::ManyVersionMaker() : m_first(nullptr), m_next(nullptr), m_lexer(*this) {}

DataReceiver& ManyVersionMaker::operator()(ManyVersionOfSize<ManyVersion::fixedSize>& target) {
    m_first = target.parts;
    m_next = target.parts;
    return m_lexer;
}

void ManyVersionMaker::AcceptNumeral(LexemeRange, unsigned long long value) {
    const unsigned long long cLargestPart = 4294967295ULL;
    // AcceptEnd leaves m_next at the end of the target, so numerals of a further text are dropped
    // until the maker is aimed again.
    if (!m_first || m_next == m_first + ManyVersion::fixedSize) return;  // later parts are dropped
    *m_next++ = static_cast<uint32_t>(value > cLargestPart ? cLargestPart : value);
}

void ManyVersionMaker::AcceptNumeralOverflow(LexemeRange range) { AcceptNumeral(range, ~0ULL); }

void ManyVersionMaker::AcceptEnd(uint32_t) {
    if (!m_first) return;
    while (m_next != m_first + ManyVersion::fixedSize) *m_next++ = 0;
}
