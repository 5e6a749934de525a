// StructuredFieldReceiver: the receiver of the lexemes of an RFC 822
// structured header value, as StructuredFieldMaker reports them: Start, then
// special characters and the lexemes (atom, quoted string, domain literal,
// comment; each a DataReceiver that gets Start, its text and ReceiveEnd),
// then ReceiveEnd. A receiver may name extra special characters that end an
// atom and are reported as specials (ContentTypeReceiver names '/' and '=').
// The base class ignores everything. One thread at a time.
#pragma once

#include "foundation/bytes/ByteSet.h"
#include "foundation/streams/DataReceiver.h"

class StructuredFieldReceiver {
public:
    virtual ~StructuredFieldReceiver() = default;
    virtual void Start() {}
    virtual void ReceiveSpecialCharacter(unsigned char) {}
    virtual DataReceiver& StartAtom() { return DataReceiver::ignore; }
    // The text between the quotes, escapes resolved.
    virtual DataReceiver& StartQuotedString() { return DataReceiver::ignore; }
    // The text between '[' and ']', escapes resolved.
    virtual DataReceiver& StartDomainLiteral() { return DataReceiver::ignore; }
    // The text between the outer parentheses; inner ones are text.
    virtual DataReceiver& StartComment() { return DataReceiver::ignore; }
    virtual void ReceiveEnd() {}

    const ByteSet& ExtraSpecials() const { return *m_extraSpecials; }

protected:
    // Not owned; must outlive the receiver. The empty set by default.
    const ByteSet* m_extraSpecials = &ByteSet::None();
};
