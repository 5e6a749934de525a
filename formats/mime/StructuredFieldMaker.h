// StructuredFieldMaker: the lexer of RFC 822 structured header values
// ("content-type" and the like). A DataReceiver fed the value bytes in pieces
// that may end anywhere (inside an escape too); it reports specials and
// lexemes to a StructuredFieldReceiver. Blanks between lexemes are skipped;
// so are control bytes (0x00 to 0x1F other than tab), which are neither
// white space, special nor atom character in RFC 822: skipping them keeps the
// lexer moving over any input. An unterminated quoted string, domain literal
// or comment ends quietly with the value. Nothing is allocated; the lexer
// raises nothing itself, what the receiver throws passes out. One thread at a
// time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/streams/DataReceiver.h"
#include "formats/mime/StructuredFieldReceiver.h"

class StructuredFieldMaker : public DataReceiver {
public:
    StructuredFieldMaker() = default;
    explicit StructuredFieldMaker(StructuredFieldReceiver& receiver) : m_receiver(&receiver) {}

    DataReceiver& operator()(StructuredFieldReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

    // The RFC 822 specials reported as such: ) , . : ; < > @ \ ]
    static const ByteSet& Specials();
    // Bytes that may appear in an atom before a receiver's extra specials are
    // taken out: everything but controls, space, '"' and the specials and openers.
    static const ByteSet& AtomCharacters();

private:
    using State = void (StructuredFieldMaker::*)(ConstBuffer& text);

    void StartLexeme(ConstBuffer& text);
    void AddToAtom(ConstBuffer& text);
    void AddToQuotedString(ConstBuffer& text);
    void AddToDomainLiteral(ConstBuffer& text);
    void AddToComment(ConstBuffer& text);
    // Passes escaped text up to an unescaped closing byte; true when it was met.
    bool AddEscapedText(ConstBuffer& text, byte closing);
    void EndLexeme();

    StructuredFieldReceiver* m_receiver = nullptr;
    DataReceiver* m_lexeme = &DataReceiver::ignore;
    bool m_escapePending = false;
    uint32_t m_commentDepth = 0;
    State m_state = &StructuredFieldMaker::StartLexeme;
    ByteSet m_specials;
    ByteSet m_atom;
};
