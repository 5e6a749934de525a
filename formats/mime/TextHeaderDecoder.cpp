#include "formats/mime/TextHeaderDecoder.h"

#include <cstring>

namespace {

bool IsBlank(byte b) { return b == ' ' || b == '\t'; }

}  // namespace

void TextHeaderDecoder::Start() {
    m_state = State::PassingPlainText;
    m_current = nullptr;
    m_run = Run::None;
    m_held = 0;
    m_receiver->Start();
}

void TextHeaderDecoder::Receive(ConstData data) {
    m_runStart = data.Start();
    for (const byte* p = data.Start(); p != data.End(); ++p) Consume(*p, p);
    FlushRun(data.End());
}

void TextHeaderDecoder::ReceiveEnd() {
    if (m_held > 0) {
        const uint32_t held = m_held;
        m_held = 0;
        if (m_state == State::PassingEncodedText || m_state == State::SawTrailingQuestionMark) {
            PassEncoded(ConstData(m_hold, held));
        } else {
            PassPlain(ConstData(m_hold, held));
        }
    }
    m_state = State::PassingPlainText;
    EndRun();
    m_receiver->ReceiveEnd();
}

// Bytes of the piece since the last hold belong to the run of the state
// they were read in: plain text or the text of the open word.
void TextHeaderDecoder::FlushRun(const byte* to) {
    if (to == m_runStart || m_runStart == nullptr) return;
    const ConstData run(m_runStart, to);
    m_runStart = to;
    if (m_state == State::PassingEncodedText) {
        PassEncoded(run);
    } else {
        PassPlain(run);
    }
}

void TextHeaderDecoder::PassPlain(ConstData text) {
    if (m_run != Run::Plain) {
        EndRun();
        m_current = &m_receiver->ReceiverForDefaultEncoding();
        m_run = Run::Plain;
        m_current->Start();
    }
    m_current->Receive(text);
}

void TextHeaderDecoder::PassEncoded(ConstData text) { m_current->Receive(text); }

void TextHeaderDecoder::EndRun() {
    if (m_run == Run::None) return;
    DataReceiver* ended = m_current;
    m_current = nullptr;
    m_run = Run::None;
    ended->ReceiveEnd();
}

void TextHeaderDecoder::Hold(byte c) { m_hold[m_held++] = c; }

void TextHeaderDecoder::ReleaseHeldAsPlain() {
    if (m_held == 0) return;
    const uint32_t held = m_held;
    m_held = 0;
    PassPlain(ConstData(m_hold, held));
}

// The held bytes are "=?" charset "?" X "?": the word's text follows.
void TextHeaderDecoder::StartWord() {
    const ConstData tag(m_hold, m_held);
    m_held = 0;
    // The third '?' is the last held byte; the encoding letter stands before it.
    if (tag.Length() < 5) throw UnknownTransferEncodingTag();
    const byte* second = static_cast<const byte*>(std::memchr(tag.Start() + 2, '?', tag.Length() - 3));
    if (second == nullptr || second + 2 != tag.End() - 1) throw UnknownTransferEncodingTag();
    const byte encoding = second[1];
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') throw UnknownTransferEncodingTag();
    EndRun();
    DataReceiver& charsetText = m_receiver->ReceiverForEncoding(ConstData(tag.Start() + 2, second));
    if (encoding == 'B' || encoding == 'b') {
        m_current = &m_base64Lines(m_base64(charsetText));
    } else {
        m_current = &m_q(charsetText);
    }
    m_run = Run::Encoded;
    m_current->Start();
}

void TextHeaderDecoder::Consume(byte c, const byte* at) {
    switch (m_state) {
    case State::PassingPlainText: return WatchForWordStart(c, at);
    case State::SawLeadingEqualSign: return DecideWordOpens(c, at);
    case State::RecordingCharacterSet: return RecordCharset(c, at);
    case State::RecordingEncoding: return RecordEncodingTag(c, at);
    case State::PassingEncodedText: return WatchForWordEnd(c, at);
    case State::SawTrailingQuestionMark: return DecideWordCloses(c, at);
    case State::EatingWhiteSpace: return DropBlanksBetweenWords(c, at);
    case State::SawEqualSignAfterWhiteSpace: return DecideNextWordOpens(c, at);
    }
}

// Plain text runs on until an '=' that may open a word.
void TextHeaderDecoder::WatchForWordStart(byte c, const byte* at) {
    if (c != '=') return;
    FlushRun(at);
    Hold(c);
    m_runStart = at + 1;
    m_state = State::SawLeadingEqualSign;
}

// After '=': a '?' opens a word; another '=' may open one in its place;
// anything else makes the '=' plain text.
void TextHeaderDecoder::DecideWordOpens(byte c, const byte* at) {
    m_runStart = at + 1;
    if (c == '?') {
        Hold(c);
        m_state = State::RecordingCharacterSet;
        return;
    }
    ReleaseHeldAsPlain();
    if (c == '=') {
        Hold(c);  // only the newest '=' may begin a word
        return;
    }
    m_runStart = at;
    m_state = State::PassingPlainText;
}

// The charset name runs to the next '?'; one too long for the hold buffer
// means the would-be word was plain text.
void TextHeaderDecoder::RecordCharset(byte c, const byte* at) {
    m_runStart = at + 1;
    Hold(c);
    if (c == '?') {
        m_state = State::RecordingEncoding;
        return;
    }
    if (m_held - 2 > cMaxCharsetLength) {
        ReleaseHeldAsPlain();
        m_state = State::PassingPlainText;
    }
}

// The encoding tag runs to the third '?', which starts the word's text; a
// tag that outgrows the hold buffer means the would-be word was plain text,
// and the byte is read again as plain text.
void TextHeaderDecoder::RecordEncodingTag(byte c, const byte* at) {
    m_runStart = at + 1;
    if (m_held == cHoldCapacity) {
        ReleaseHeldAsPlain();
        m_runStart = at;
        m_state = State::PassingPlainText;
        Consume(c, at);
        return;
    }
    Hold(c);
    if (c != '?') return;
    StartWord();
    m_state = State::PassingEncodedText;
}

// The word's text runs on until a '?' that may close it.
void TextHeaderDecoder::WatchForWordEnd(byte c, const byte* at) {
    if (c != '?') return;
    FlushRun(at);
    Hold(c);
    m_runStart = at + 1;
    m_state = State::SawTrailingQuestionMark;
}

// After '?' in a word: '=' closes the word; another '?' makes the older one
// text of the word and may close it itself; anything else makes the '?'
// text of the word.
void TextHeaderDecoder::DecideWordCloses(byte c, const byte* at) {
    m_runStart = at + 1;
    if (c == '=') {
        m_held = 0;
        EndRun();
        m_state = State::EatingWhiteSpace;
        return;
    }
    if (c == '?') {
        PassEncoded(ConstData(m_hold, 1u));
        return;
    }
    m_held = 0;
    PassEncoded(ConstData("?"));
    m_runStart = at;
    m_state = State::PassingEncodedText;
}

// Blanks after a word are held: dropped when another word follows, plain
// text otherwise. Of too many blanks the oldest is text.
void TextHeaderDecoder::DropBlanksBetweenWords(byte c, const byte* at) {
    m_runStart = at + 1;
    if (IsBlank(c)) {
        if (m_held == cMaxHeldWhiteSpace) {
            // The oldest blank can no longer be dropped: it is text.
            PassPlain(ConstData(m_hold, 1u));
            std::memmove(m_hold, m_hold + 1, m_held - 1);
            --m_held;
        }
        Hold(c);
        return;
    }
    if (c == '=') {
        Hold(c);
        m_state = State::SawEqualSignAfterWhiteSpace;
        return;
    }
    ReleaseHeldAsPlain();
    m_runStart = at;
    m_state = State::PassingPlainText;
}

// After blanks and '=': a '?' opens the next word and the blanks go; another
// '=' may open one, the blanks and the older '=' being text; anything else
// makes all of it plain text.
void TextHeaderDecoder::DecideNextWordOpens(byte c, const byte* at) {
    m_runStart = at + 1;
    if (c == '?') {
        // Blanks between two encoded words are no text.
        m_hold[0] = '=';
        m_held = 1;
        Hold(c);
        m_state = State::RecordingCharacterSet;
        return;
    }
    if (c == '=') {
        ReleaseHeldAsPlain();
        Hold(c);
        m_state = State::SawLeadingEqualSign;
        return;
    }
    ReleaseHeldAsPlain();
    m_runStart = at;
    m_state = State::PassingPlainText;
}
