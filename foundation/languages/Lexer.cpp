/*
 * Keeps one lexeme open from chunk to chunk and gives the bytes after it to lexemes chosen by
 * their first byte. While a chunk is being read, m_position stays at the offset of its beginning,
 * so adding the bytes already read gives each new lexeme's start.
 */
#include "foundation/languages/Lexer.h"

void Lexeme::Start(uint32_t) {}

Lexer::Lexer(EndLexemeAcceptor& acceptor)
    : m_current(nullptr), m_start(0), m_position(0), m_acceptor(acceptor) {}

void Lexer::Start() {
    m_current = nullptr;
    m_position = 0;
    m_acceptor.Reset();
}

void Lexer::BeginLexeme(ConstBuffer& cursor, uint32_t offset) {
    m_current = &ChooseLexeme(*cursor.Current());
    m_start = m_position + offset;
    m_current->Start(m_start);
    m_current->Lex(LexemeRange{m_start, m_start}, cursor);
}

void Lexer::Receive(ConstData chunk) {
    if (chunk.IsEmpty()) return;
    ConstBuffer cursor(chunk);
    if (m_current)
        m_current->Lex(LexemeRange{m_start, m_position}, cursor);
    else
        BeginLexeme(cursor, 0);
    while (!cursor.Exhausted()) BeginLexeme(cursor, cursor.Read().Length());
    // The lexeme that took the last byte stays open: the next chunk may
    // continue it.
    m_position += chunk.Length();
}

void Lexer::ReceiveEnd() {
    if (m_current) {
        Lexeme* open = m_current;
        // Cleared before End runs, so an exception from the acceptor does not leave the lexeme to
        // be ended twice.
        m_current = nullptr;
        open->End(LexemeRange{m_start, m_position});
    }
    m_acceptor.AcceptEnd(m_position);
}
