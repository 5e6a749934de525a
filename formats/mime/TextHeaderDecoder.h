// TextHeaderDecoder: decodes the RFC 2047 encoded words ("=?" charset "?" B
// or Q "?" text "?=") of a header value for a MulticharsetTextReceiver: each
// run of plain text goes to the receiver for the default charset, the
// decoded bytes of each encoded word to the receiver for the charset it
// names. Blanks between two encoded words are no text and are dropped. Input
// may be cut anywhere: bytes that may still begin an encoded word are held
// in an 85-byte buffer inside the object; a would-be word that outgrows it (a
// charset name over 80 bytes, a tag over 85) is plain text after all, and of
// more than 84 blanks between words the earlier ones are plain text. Nothing
// is allocated. Throws TextHeaderDecoder::UnknownTransferEncodingTag for a
// word whose encoding is not B or Q or whose tag is malformed after the third
// "?"; what the receiver throws passes out. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/text/MulticharsetTextReceiver.h"
#include "formats/mime/Base64DecodingDataMaker.h"
#include "formats/mime/QDecodingDataMaker.h"

class TextHeaderDecoder : public DataReceiver {
public:
    ZIV_EXCEPTION_CLASS(UnknownTransferEncodingTag, DebuggableException);

    static constexpr uint32_t cHoldCapacity = 85;
    static constexpr uint32_t cMaxCharsetLength = 80;
    static constexpr uint32_t cMaxHeldWhiteSpace = 84;

    TextHeaderDecoder() = default;
    TextHeaderDecoder(const TextHeaderDecoder&) = delete;
    TextHeaderDecoder& operator=(const TextHeaderDecoder&) = delete;

    DataReceiver& operator()(MulticharsetTextReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Releases what is held (plain text, or the text of an unfinished word),
    // ends the current run and the receiver.
    void ReceiveEnd() override;

private:
    enum class State : uint8_t {
        PassingPlainText,
        SawLeadingEqualSign,
        RecordingCharacterSet,
        RecordingEncoding,
        PassingEncodedText,
        SawTrailingQuestionMark,
        EatingWhiteSpace,
        SawEqualSignAfterWhiteSpace,
    };
    enum class Run : uint8_t { None, Plain, Encoded };

    // Takes one byte (at is where it stands in the piece) in the current
    // state; each state's decision is one function below.
    void Consume(byte c, const byte* at);
    void WatchForWordStart(byte c, const byte* at);
    void DecideWordOpens(byte c, const byte* at);
    void RecordCharset(byte c, const byte* at);
    void RecordEncodingTag(byte c, const byte* at);
    void WatchForWordEnd(byte c, const byte* at);
    void DecideWordCloses(byte c, const byte* at);
    void DropBlanksBetweenWords(byte c, const byte* at);
    void DecideNextWordOpens(byte c, const byte* at);
    void FlushRun(const byte* to);
    void PassPlain(ConstData text);
    void PassEncoded(ConstData text);
    void Hold(byte c);
    void ReleaseHeldAsPlain();
    void EndRun();
    void StartWord();

    MulticharsetTextReceiver* m_receiver = nullptr;
    DataReceiver* m_current = nullptr;
    Run m_run = Run::None;
    State m_state = State::PassingPlainText;
    const byte* m_runStart = nullptr;  // first byte of the piece not yet passed on or held
    byte m_hold[cHoldCapacity] = {};
    uint32_t m_held = 0;
    LineMaker m_base64Lines;
    Base64DecodingDataMaker m_base64;
    QDecodingDataMaker m_q;
};
