#include "evaluation/content/Message.h"

#include <algorithm>
#include <string>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "runtime/files/FileReader.h"

namespace {

constexpr uint32_t cChunkSize = 1024;

// Keeps the first bytes of one field value.
class SubjectFiller : public DataReceiver {
public:
    void Start() override { text.clear(); }
    void Receive(ConstData data) override {
        const uint32_t room = Message::cSubjectCapacity - static_cast<uint32_t>(text.size());
        const uint32_t n = std::min(room, data.Length());
        text.append(reinterpret_cast<const char*>(data.Start()), n);
    }
    using DataReceiver::Receive;

    std::string text;
};

// Reads the subject of one message and hands the header to the Message when
// its body begins.
class MessageFieldReceiver : public MessageReceiver {
public:
    explicit MessageFieldReceiver(Message& message) : m_message(message) {}

    void Start(uint32_t position) override {
        m_start = position;
        m_subject.text.clear();
        m_depth++;
    }
    DataReceiver& StartField(uint32_t, ConstData name) override {
        if (m_depth == 1 && name == ConstData("subject")) return m_subject;
        return DataReceiver::ignore;
    }
    LineReceiver& StartBody(uint32_t position) override {
        if (m_depth == 1 && m_message.Reading())
            m_message.AdviceStart(m_start, position, ConstData(m_subject.text));
        return LineReceiver::ignore;
    }
    void ReceiveEnd(uint32_t) override { m_depth--; }

private:
    Message& m_message;
    SubjectFiller m_subject;
    uint32_t m_start = 0;
    uint32_t m_depth = 0;
};

}  // namespace

Message::Message(const MessageLocation& item)
    : m_headerStart(static_cast<uint32_t>(item.GetRange().begin)),
      m_bodyStart(static_cast<uint32_t>(item.GetRange().begin)),
      m_reading(true) {
    MessageFile& file = item.File();
    OpenFileScope open(file);
    MessageFieldReceiver fields(*this);
    MessageMaker messages(fields);
    LineMaker lines(messages);
    const uint32_t begin = static_cast<uint32_t>(item.GetRange().begin);
    uint32_t end = static_cast<uint32_t>(item.GetRange().end);
    if (end < begin) end = begin;
    lines.Start(begin);
    FileReader reader(file.ReadingPath(), begin);
    byte chunk[cChunkSize];
    for (uint32_t at = begin; at < end && m_reading;) {
        const uint32_t n = std::min(cChunkSize, end - at);
        reader >> Data(chunk, n);
        lines.Receive(ConstData(chunk, n));
        at += n;
    }
    lines.ReceiveEnd();
}

void Message::AdviceStart(uint32_t headerStart, uint32_t bodyStart, ConstData subject) {
    const uint32_t n = std::min(cSubjectCapacity, subject.Length());
    m_subject = n ? Stringy(ConstData(subject.Start(), n)) : Stringy();
    m_headerStart = headerStart;
    m_bodyStart = bodyStart;
    m_reading = false;
}
