// The MIME message reader on arbitrary bytes: a message walked through all of
// its nested multipart parts (MessagePartMaker with the digest splitter
// factory), every leaf body decoded by its "content-transfer-encoding". The
// same bytes fed whole and in pieces cut at points taken from the input must
// give the same events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "formats/mime/TransferDecodingDataMaker.h"

namespace {

// Writes the events into a text (decoded bodies included) so two runs can be compared.
class Walker : public MessagePartReceiver {
public:
    class Text : public DataReceiver {
    public:
        explicit Text(std::string& trace) : m_trace(trace) {}
        using DataReceiver::Receive;
        void Start() override { m_trace += '<'; }
        void Receive(ConstData data) override { m_trace.append(data.Chars(), data.Length()); }
        void ReceiveEnd() override { m_trace += '>'; }

    private:
        std::string& m_trace;
    };
    class Encoding : public DataReceiver {
    public:
        explicit Encoding(std::string& value) : m_value(value) {}
        using DataReceiver::Receive;
        void Start() override { m_value.clear(); }
        void Receive(ConstData data) override {
            if (m_value.size() < 64) m_value.append(data.Chars(), data.Length());
        }

    private:
        std::string& m_value;
    };

    void Start(uint32_t position) override {
        trace += "S" + std::to_string(position);
        m_encoding.clear();
    }
    DataReceiver& StartField(uint32_t position, ConstData name) override {
        trace += "F" + std::to_string(position) + std::string(name.Chars(), name.Length());
        if (name == ConstData("content-transfer-encoding")) return m_encodingReceiver;
        return m_text;
    }
    void EndField(uint32_t position) override { trace += "E" + std::to_string(position); }
    LineReceiver& StartBody(uint32_t position) override {
        trace += "B" + std::to_string(position);
        return m_decoding(ConstData(m_encoding), m_text);
    }
    void ReceiveEnd(uint32_t position) override { trace += "e" + std::to_string(position); }
    bool RecurseStartBody(uint32_t, MIMEType& type) override { return type.IsMultipart(); }
    void RecurseEnd(uint32_t position, MIMEType& type) override {
        trace += "R" + std::to_string(position) + "/" + std::to_string(type.Code());
    }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override {
        return MIMEType(enclosing.Code() == MIMEType::cMultipartDigest ? MIMEType::cMessageRFC822 : MIMEType::cTextPlain);
    }

    std::string trace;

private:
    std::string m_encoding;
    Text m_text{trace};
    Encoding m_encodingReceiver{m_encoding};
    TransferDecodingDataMaker m_decoding;
    DigestSplitterFactory m_factory;
};

std::string Walk(ConstData input, uint32_t step) {
    Walker walker;
    MessagePartMaker parts(walker);
    MessageMaker maker(parts);
    LineMaker lines(maker);
    try {
        lines.Start();
        for (uint32_t at = 0; at < input.Length(); at += step) {
            const uint32_t length = input.Length() - at < step ? input.Length() - at : step;
            lines.Receive(ConstData(input.Start() + at, length));
        }
        lines.ReceiveEnd();
    } catch (const DebuggableException& error) {
        // Refused input (a boundary too long, an over-long parameter,
        // nesting past cMaxMIMENesting) is a valid outcome; how much was
        // reported before it depends on the cut.
        parts.Reset();
        return std::string("!") + error.what();
    }
    return walker.trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint32_t step = 1 + data[0] % 17;
    const ConstData input(data + 1, static_cast<uint32_t>(size - 1));
    const std::string whole = Walk(input, input.Length() + 1);
    const std::string cut = Walk(input, step);
    if (cut != whole) {
        std::fprintf(stderr, "whole: %s\ncut:   %s\n", whole.c_str(), cut.c_str());
        std::abort();
    }
    return 0;
}
