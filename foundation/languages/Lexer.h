// The lexer of the small text languages: a DataReceiver that cuts the bytes
// pushed into it, in chunks of any size, into lexemes. Each lexeme is read by
// a Lexeme object, a member of the concrete lexer, chosen by its first byte;
// nothing is allocated while lexing. A lexer, its lexemes and its acceptor
// belong to one thread. Exceptions of the acceptor pass through unchanged and
// leave the lexer in the middle of the text; Start begins afresh.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/LexemeAcceptors.h"

// Reads one lexeme. Lex consumes the leading bytes of the input that belong
// to the lexeme and stops at the first that does not; soFar is what the
// lexeme consumed in earlier calls (empty for a fresh one). A lexeme that
// meets its end inside Lex reports itself there; one still open when the
// text ends is reported by End. The end of a chunk is never the end of a
// lexeme.
class Lexeme {
public:
    virtual ~Lexeme() = default;
    virtual void Start(uint32_t start);
    virtual void Lex(LexemeRange soFar, ConstBuffer& input) = 0;
    virtual void End(LexemeRange whole) = 0;
};

class Lexer : public DataReceiver {
public:
    explicit Lexer(EndLexemeAcceptor& acceptor);

    using DataReceiver::Receive;
    // Forgets any open lexeme, restarts offsets at 0 and resets the acceptor.
    void Start() override;
    void Receive(ConstData chunk) override;
    // Ends the open lexeme, then tells the acceptor where the text ended.
    void ReceiveEnd() override;

protected:
    // The lexeme that reads a lexeme beginning with this byte; it must take
    // at least that byte.
    virtual Lexeme& ChooseLexeme(unsigned char first) = 0;

private:
    void BeginLexeme(ConstBuffer& cursor, uint32_t offset);

    Lexeme* m_current;
    uint32_t m_start;     // offset of the open lexeme's first byte
    uint32_t m_position;  // bytes received since Start
    EndLexemeAcceptor& m_acceptor;
};
