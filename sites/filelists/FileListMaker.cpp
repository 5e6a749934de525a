#include "sites/filelists/FileListMaker.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/containers/FiniteStack.h"

namespace {

// Where an unbound maker delivers: nowhere.
class NoFileListReceiver : public FileListReceiver {
public:
    void ReceiveFileListEntry(const STDFileItem&) override {}
    void Start(const FileListHeaderSet&) override {}
    void ReceiveEnd() override {}
};

NoFileListReceiver noReceiver;

}  // namespace

FileListMaker::FileListMaker() : m_receiver(&noReceiver), m_fieldMaker(m_contentType), m_headerMaker(m_headers) {}

FileListMaker::~FileListMaker() { ReleaseAll(); }

MessageReceiver& FileListMaker::operator()(FileListReceiver& receiver) {
    ReleaseAll();
    m_receiver = &receiver;
    m_headers.Clear();
    return *this;
}

void FileListMaker::Start(uint32_t) {
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_headerMaker.Reset();
    m_levels.push_back(LevelKind::Unread);
}

DataReceiver& FileListMaker::StartField(uint32_t position, ConstData name) {
    if (Ascii::EqualIgnoringCase(name, "content-type")) return m_fieldMaker(m_contentType);
    return m_headerMaker.StartField(position, name);
}

LineReceiver& FileListMaker::StartBody(uint32_t) {
    const MIMEType type = m_contentType.Type();
    if (type == MIMEType(MIMEType::cMultipartDirectory)) {
        MultipartSplitter& parts = m_splitters.Emplace();
        m_levels.back() = LevelKind::Directory;
        m_receiver->Start(m_headers);
        return parts(m_partMessage(m_partMaker(m_entryMaker(*m_receiver))), m_contentType.Boundary());
    }
    if (type == MIMEType(MIMEType::cMultipartSigned)) {
        if (m_signedLevels == cMaxSignedLevels) throw StackFull();
        MessageMaker& signedPart = m_messageMakers.Emplace(*this);
        SignatureRemover& remover = m_removers.Emplace(signedPart);
        MultipartSplitter& parts = m_splitters.Emplace();
        m_levels.back() = LevelKind::Signed;
        ++m_signedLevels;
        return parts(remover, m_contentType.Boundary());
    }
    throw NotAFileList();
}

void FileListMaker::ReceiveEnd(uint32_t) {
    if (m_levels.empty()) return;
    const LevelKind kind = m_levels.back();
    m_levels.pop_back();
    if (kind == LevelKind::Directory) m_receiver->ReceiveEnd();
    ReleaseLevel(kind);
}

void FileListMaker::ReleaseLevel(LevelKind kind) {
    if (kind == LevelKind::Directory) {
        m_splitters.Release(1);
        return;
    }
    if (kind != LevelKind::Signed) return;
    m_splitters.Release(1);
    m_removers.Release(1);
    m_messageMakers.Release(1);
    --m_signedLevels;
}

void FileListMaker::ReleaseAll() {
    m_splitters.ReleaseAll();
    m_removers.ReleaseAll();
    m_messageMakers.ReleaseAll();
    m_levels.clear();
    m_signedLevels = 0;
}
