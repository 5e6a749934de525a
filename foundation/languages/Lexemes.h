// The lexemes the languages' lexers are made of. Each is a member of its
// lexer and reports to an acceptor the lexer's owner supplies; words go into
// fixed storage owned by the lexer, numerals accumulate in place, so lexing
// allocates nothing. One thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataFilter.h"
#include "foundation/languages/Lexer.h"
#include "foundation/containers/TokenTable.h"

// Exactly one byte, whatever it is; reported at once.
class CharacterLexeme : public Lexeme {
public:
    explicit CharacterLexeme(CharacterLexemeAcceptor& acceptor) : m_acceptor(acceptor) {}
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange) override {}

private:
    CharacterLexemeAcceptor& m_acceptor;
};

// A run of member bytes that is dropped without a report.
class IgnoredTextLexeme : public Lexeme {
public:
    explicit IgnoredTextLexeme(const ByteSet& members) : m_members(&members) {}
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange) override {}

private:
    const ByteSet* m_members;
};

// A run of member bytes collected into the storage given at construction,
// optionally through a filter (a lower-casing one makes lookups case-blind).
// Storage of k bytes holds words of at most k - 1 bytes: a word that fills
// it is reported as an overflow. A word that arrives whole inside one chunk
// and needs no filter is handed on straight from the chunk, whatever its
// length; the same word split across chunks goes through the storage.
class WordLexeme : public Lexeme {
public:
    WordLexeme(const ByteSet& members, Data storage, WordLexemeAcceptor& acceptor);
    WordLexeme(const ByteSet& members, Data storage, DataFilter& filter, WordLexemeAcceptor& acceptor);

    void Start(uint32_t start) override;
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange whole) override;

private:
    void SendBuffer(LexemeRange range);

    const ByteSet* m_members;
    Buffer m_word;
    WordLexemeAcceptor& m_acceptor;
    DataFilter* m_filter;  // none: bytes are copied as they are
};

// A word looked up in a word table: the table's value when found, else the
// word itself goes on as an ordinary word. The lookup sees the filtered
// bytes, so with a lower-casing filter the table holds lower-case names.
template <typename T>
class ReservedWordLexeme : public WordLexemeAcceptor, public WordLexeme {
public:
    ReservedWordLexeme(const ByteSet& members, Data storage, const TokenTable<T>& words,
                       ReservedWordAcceptor<T>& acceptor)
        : WordLexeme(members, storage, static_cast<WordLexemeAcceptor&>(*this)),
          m_acceptor(acceptor),
          m_words(words) {}
    ReservedWordLexeme(const ByteSet& members, Data storage, DataFilter& filter, const TokenTable<T>& words,
                       ReservedWordAcceptor<T>& acceptor)
        : WordLexeme(members, storage, filter, static_cast<WordLexemeAcceptor&>(*this)),
          m_acceptor(acceptor),
          m_words(words) {}

    void AcceptWord(LexemeRange range, ConstData word) override {
        const T* value = m_words.LookFor(word);
        if (value) {
            m_acceptor.AcceptReservedWord(range, *value);
            return;
        }
        m_acceptor.AcceptOrdinaryWord(range, word);
    }
    void AcceptWordOverflow(LexemeRange range) override { m_acceptor.AcceptWordOverflow(range); }

private:
    ReservedWordAcceptor<T>& m_acceptor;
    TokenTable<T> m_words;
};

// A run of '0' to '9' read as a decimal number; a value above 2^64 - 1 is
// reported as an overflow, its digits still consumed as one lexeme.
class NumeralLexeme : public Lexeme {
public:
    explicit NumeralLexeme(NumeralLexemeAcceptor& acceptor)
        : m_acceptor(acceptor), m_value(0), m_overflow(false) {}

    void Start(uint32_t start) override;
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange whole) override { Deliver(whole); }

private:
    void Deliver(LexemeRange range);

    NumeralLexemeAcceptor& m_acceptor;
    unsigned long long m_value;
    bool m_overflow;
};

// Digits with at most one '.', read exactly as a FixedDecimal: '.' alone is
// 0, '.25' is 0.25, a second '.' begins the next lexeme. Digits after the
// 24th of the fraction weigh nothing; a value of 10^13 or more is the limit.
class DecimalNumeralLexeme : public Lexeme {
public:
    explicit DecimalNumeralLexeme(DecimalNumeralLexemeAcceptor& acceptor) : m_acceptor(acceptor) {}

    void Start(uint32_t start) override;
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange) override { m_acceptor.AcceptNumeral(m_value); }

private:
    DecimalNumeralLexemeAcceptor& m_acceptor;
    FixedDecimal m_value = 0;
    FixedDecimal m_weight = 0;  // of the next digit after the point
    bool m_afterPoint = false;
};

// A run of member bytes handed on piece by piece as it arrives (one piece
// per Lex call, possibly empty), then its end.
class TextLexeme : public Lexeme {
public:
    TextLexeme(const ByteSet& members, TextLexemeAcceptor& acceptor) : m_members(&members), m_acceptor(acceptor) {}
    void Lex(LexemeRange soFar, ConstBuffer& input) override;
    void End(LexemeRange whole) override { m_acceptor.AcceptTextEnd(whole); }

private:
    const ByteSet* m_members;
    TextLexemeAcceptor& m_acceptor;
};
