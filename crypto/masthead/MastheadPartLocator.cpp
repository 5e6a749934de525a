#include "crypto/masthead/MastheadPartLocator.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/BufferFiller.h"
#include "formats/mime/MIMEType.h"
#include "crypto/masthead/NotAMasthead.h"

namespace {

// As in MastheadMaker: a signed part inside a signed part is rare; deeper
// nesting is a crafted file, refused before it exhausts the stack.
constexpr uint32_t cMaxNesting = 32;

enum class PartKind { cText, cBitmap, cSigned, cOther };

MIMEType BitmapType() {
    static ProcessWide<const MIMEType> type{MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cImage), "x-bmp")};
    return *type;
}

}  // namespace

// One part being read: its kind and body start as StartBody found them, its
// Content-ID, and for a signed part the readers of its first part.
struct MastheadPartLocator::Level {
    Level() : remover(maker) {}
    PartKind kind = PartKind::cOther;
    uint32_t bodyStart = 0;
    byte contentID[cContentIDCapacity] = {};
    uint32_t contentIDLength = 0;
    MultipartSplitter splitter;
    MessageMaker maker;
    SignatureRemover remover;
};

// The header state of the part whose fields are being read (only one at a
// time: a nested part's fields come after its parent's body started).
struct MastheadPartLocator::FieldState {
    ContentTypeReceiver contentType;
    StructuredFieldMaker fieldMaker{contentType};
    byte contentID[MastheadPartLocator::cContentIDCapacity] = {};
    Buffer contentIDBuffer{Data(contentID, MastheadPartLocator::cContentIDCapacity)};
    BufferFiller contentIDFiller;
};

MastheadPartLocator::MastheadPartLocator() = default;
MastheadPartLocator::~MastheadPartLocator() = default;

MessageReceiver& MastheadPartLocator::operator()(MastheadPartSet& parts) {
    parts.Clear();
    m_parts = &parts;
    m_depth = 0;
    return *this;
}

MastheadPartLocator::Level& MastheadPartLocator::Current() { return *m_levels[m_depth - 1]; }

void MastheadPartLocator::Start(uint32_t) {
    if (!m_fields) m_fields = std::make_unique<FieldState>();
    m_fields->contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_fields->contentIDBuffer.Rewind();
}

DataReceiver& MastheadPartLocator::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fields->fieldMaker(m_fields->contentType);
    if (name == ConstData("content-id")) return m_fields->contentIDFiller(m_fields->contentIDBuffer, Ascii::LowerCase());
    return DataReceiver::ignore;
}

LineReceiver& MastheadPartLocator::StartBody(uint32_t position) {
    if (m_depth >= cMaxNesting) throw NotAMasthead();
    if (m_depth == m_levels.size()) m_levels.push_back(std::make_unique<Level>());
    Level& level = *m_levels[m_depth++];
    const MIMEType type = m_fields->contentType.Type();
    const ConstData contentID = m_fields->contentIDBuffer.Used();
    level.contentIDLength = contentID.Length();
    Data(level.contentID, cContentIDCapacity) << contentID;
    level.bodyStart = position;
    if (type == MIMEType(MIMEType::cTextPlain)) {
        level.kind = PartKind::cText;
    } else if (type == BitmapType()) {
        level.kind = PartKind::cBitmap;
    } else if (type == MIMEType(MIMEType::cMultipartSigned)) {
        level.kind = PartKind::cSigned;
        level.remover.Reset();
        level.maker(*this);
        return level.splitter(level.remover, m_fields->contentType.Boundary());
    } else {
        level.kind = PartKind::cOther;
    }
    return LineReceiver::ignore;
}

void MastheadPartLocator::ReceiveEnd(uint32_t position) {
    if (m_depth == 0) return;
    Level& level = Current();
    --m_depth;
    if (!m_parts) return;
    const MastheadPartRange range{level.bodyStart, position};
    const ConstData contentID(level.contentID, level.contentIDLength);
    switch (level.kind) {
        case PartKind::cText:
            if (Ascii::EqualIgnoringCase(contentID, OperatorListContentID())) {
                m_parts->operatorList = range;
            } else if (Ascii::EqualIgnoringCase(contentID, EncryptionCertificateContentID())) {
                m_parts->encryptionCertificate = range;
            } else {
                m_parts->description = range;
            }
            break;
        case PartKind::cBitmap: m_parts->bitmap = range; break;
        case PartKind::cSigned:
        case PartKind::cOther: break;
    }
    level.contentIDLength = 0;
}
