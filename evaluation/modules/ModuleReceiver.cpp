#include "evaluation/modules/ModuleReceiver.h"

#include "foundation/containers/TokenTable.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"

namespace {

enum ModuleField : uint32_t { cOtherField = 0, cContentType = 1, cModuleName = 2, cTransferEncoding = 3 };

constexpr TokenTableAssociation<ModuleField> cModuleFieldRows[] = {
    {"content-transfer-encoding", cTransferEncoding},
    {"content-type", cContentType},
    {"module-name", cModuleName},
    {nullptr, cOtherField},
};

constexpr TokenTable<ModuleField> cModuleFields(cModuleFieldRows);

MIMEType ModuleType() {
    static ProcessWide<const MIMEType> type{MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cApplication), "x-kestle-module")};
    return *type;
}

}  // namespace

ModuleReceiver::ModuleReceiver(const FileWritingPath& output)
    : m_writer(output, 0),
      m_fileReceiver(m_writer),
      m_lines(m_fileReceiver, m_decoder),
      m_name(Data(m_nameBytes, cFieldCapacity)),
      m_encoding(Data(m_encodingBytes, cFieldCapacity)) {}

void ModuleReceiver::ReceiveAll(CompressedFileReadingLoop& loop) {
    MessageMaker messages(*this);
    LineMaker lines(messages);
    Reset();
    lines.Start();
    for (; loop.Unfinished(); ++loop) lines.Receive(loop.Chunk());
    lines.ReceiveEnd();
}

void ModuleReceiver::Start(uint32_t offset) {
    DigestReceiver::Start(offset);
    // The encoding is each message's own; the name may come from an
    // enclosing message.
    m_encoding = Buffer(Data(m_encodingBytes, cFieldCapacity));
}

DataReceiver& ModuleReceiver::StartField(uint32_t offset, ConstData name) {
    switch (cModuleFields[name]) {
        case cContentType:
            return ContentTypeField();
        case cModuleName:
            if (m_bodyTaken) return DataReceiver::ignore;  // the written module keeps its name
            return m_fieldFiller(m_name);
        case cTransferEncoding:
            return m_fieldFiller(m_encoding);
        case cOtherField:
            break;
    }
    (void)offset;
    return DataReceiver::ignore;
}

bool ModuleReceiver::TakesBody() const {
    return !m_bodyTaken && CurrentType() == ModuleType() && m_encoding.Used() == ConstData("base64");
}

LineReceiver& ModuleReceiver::StartBody(uint32_t offset) {
    LineReceiver& own = DigestReceiver::StartBody(offset);
    if (!Ignoring() || !TakesBody()) return own;
    m_bodyTaken = true;
    m_decoder();
    m_lines.SetBase64(true);
    return m_lines;
}

void ModuleReceiver::ReceiveEnd(uint32_t offset) {
    if (m_bodyTaken) m_lines.SetBase64(false);
    DigestReceiver::ReceiveEnd(offset);
}

void ModuleReceiver::Reset() {
    m_bodyTaken = false;
    m_lines.SetBase64(false);
    m_name = Buffer(Data(m_nameBytes, cFieldCapacity));
    m_encoding = Buffer(Data(m_encodingBytes, cFieldCapacity));
    DigestReceiver::Reset();
}
