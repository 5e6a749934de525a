#include "formats/mime/StructuredFieldMaker.h"

#include "foundation/lifetime/ProcessWide.h"

namespace {

ByteSet MakeAtomCharacters() {
    ByteSet atom = ByteSet::Range(0x21, 0xFF);
    atom -= ByteSet(ConstData("\"()<>@,;:\\.[]"));
    return atom;
}

}  // namespace

const ByteSet& StructuredFieldMaker::Specials() {
    static ProcessWide<const ByteSet> specials{ConstData("),.:;<>@\\]")};
    return *specials;
}

const ByteSet& StructuredFieldMaker::AtomCharacters() {
    static ProcessWide<const ByteSet> atom{MakeAtomCharacters()};
    return *atom;
}

void StructuredFieldMaker::Start() {
    m_state = &StructuredFieldMaker::StartLexeme;
    m_escapePending = false;
    m_commentDepth = 0;
    m_lexeme = &DataReceiver::ignore;
    const ByteSet& extra = m_receiver->ExtraSpecials();
    m_specials = Specials() | extra;
    m_atom = AtomCharacters() - extra;
    m_receiver->Start();
}

void StructuredFieldMaker::Receive(ConstData data) {
    ConstBuffer rest(data);
    while (!rest.Exhausted()) (this->*m_state)(rest);
}

void StructuredFieldMaker::ReceiveEnd() {
    DataReceiver* lexeme = m_lexeme;
    m_lexeme = &DataReceiver::ignore;
    m_state = &StructuredFieldMaker::StartLexeme;
    lexeme->ReceiveEnd();
    m_receiver->ReceiveEnd();
}

void StructuredFieldMaker::EndLexeme() {
    DataReceiver* lexeme = m_lexeme;
    m_lexeme = &DataReceiver::ignore;
    m_state = &StructuredFieldMaker::StartLexeme;
    lexeme->ReceiveEnd();
}

void StructuredFieldMaker::StartLexeme(ConstBuffer& text) {
    while (!text.Exhausted()) {
        const byte c = *text.Current();
        if (m_specials[c]) {
            text.Advance(1);
            m_receiver->ReceiveSpecialCharacter(c);
            continue;
        }
        if (c == '"' || c == '(' || c == '[') {
            text.Advance(1);
            m_escapePending = false;
            if (c == '"') {
                m_lexeme = &m_receiver->StartQuotedString();
                m_state = &StructuredFieldMaker::AddToQuotedString;
            } else if (c == '(') {
                m_commentDepth = 1;
                m_lexeme = &m_receiver->StartComment();
                m_state = &StructuredFieldMaker::AddToComment;
            } else {
                m_lexeme = &m_receiver->StartDomainLiteral();
                m_state = &StructuredFieldMaker::AddToDomainLiteral;
            }
            m_lexeme->Start();
            return;
        }
        if (m_atom[c]) {
            m_lexeme = &m_receiver->StartAtom();
            m_state = &StructuredFieldMaker::AddToAtom;
            m_lexeme->Start();
            return;
        }
        // Blanks, and control bytes that fit no class, are skipped.
        text.Advance(1);
    }
}

void StructuredFieldMaker::AddToAtom(ConstBuffer& text) {
    const byte* p = text.Current();
    while (p != text.End() && m_atom[*p]) ++p;
    const ConstData run(text.Current(), p);
    text.SetCurrent(p);
    if (!run.IsEmpty()) m_lexeme->Receive(run);
    if (!text.Exhausted()) EndLexeme();
}

bool StructuredFieldMaker::AddEscapedText(ConstBuffer& text, byte closing) {
    PassPendingEscape(text);
    while (!text.Exhausted()) {
        const byte* p = text.Current();
        while (p != text.End() && *p != closing && *p != '\\') ++p;
        if (p != text.Current()) m_lexeme->Receive(ConstData(text.Current(), p));
        text.SetCurrent(p);
        if (text.Exhausted()) return false;
        text.Advance(1);
        if (*p == closing) return true;
        // A backslash: the byte after it is text, whatever it is.
        if (!PassEscapedByte(text)) return false;
    }
    return false;
}

void StructuredFieldMaker::PassPendingEscape(ConstBuffer& text) {
    if (m_escapePending) {
        m_escapePending = false;
        m_lexeme->Receive(ConstData(text.Current(), 1u));
        text.Advance(1);
    }
}

bool StructuredFieldMaker::PassEscapedByte(ConstBuffer& text) {
    if (text.Exhausted()) {
        m_escapePending = true;
        return false;
    }
    m_lexeme->Receive(ConstData(text.Current(), 1u));
    text.Advance(1);
    return true;
}

void StructuredFieldMaker::AddToQuotedString(ConstBuffer& text) {
    if (AddEscapedText(text, '"')) EndLexeme();
}

void StructuredFieldMaker::AddToDomainLiteral(ConstBuffer& text) {
    if (AddEscapedText(text, ']')) EndLexeme();
}

void StructuredFieldMaker::AddToComment(ConstBuffer& text) {
    PassPendingEscape(text);
    while (!text.Exhausted()) {
        const byte* p = text.Current();
        while (p != text.End() && *p != '(' && *p != ')' && *p != '\\') ++p;
        if (p != text.Current()) m_lexeme->Receive(ConstData(text.Current(), p));
        text.SetCurrent(p);
        if (text.Exhausted()) return;
        const byte c = *p;
        text.Advance(1);
        if (c == '\\') {
            if (!PassEscapedByte(text)) return;
            continue;
        }
        if (c == '(') {
            ++m_commentDepth;
        } else if (--m_commentDepth == 0) {
            EndLexeme();
            return;
        }
        m_lexeme->Receive(ConstData(p, 1u));  // an inner parenthesis is text
    }
}
