#include "crypto/masthead/MastheadMaker.h"

#include "foundation/bytes/Ascii.h"
#include "formats/mime/MIMEType.h"
#include "crypto/masthead/NotAMasthead.h"

namespace {

// Each inner multipart/signed wrapper costs a few frames of the call stack
// per line; a masthead is wrapped once or twice, so a deeper nesting is a
// crafted file, refused before it can exhaust the stack.
constexpr uint32_t cMaxNesting = 32;

}  // namespace

// The readers of one multipart body: a related body's splitter, or a signed
// body's splitter, signature remover and the message maker of its first part.
struct MastheadMaker::Stage {
    Stage() : remover(maker) {}
    MultipartSplitter splitter;
    MessageMaker maker;
    SignatureRemover remover;
};

MastheadMaker::MastheadMaker() : m_fieldMaker(m_contentType) {}

MastheadMaker::~MastheadMaker() = default;

MessageReceiver& MastheadMaker::operator()(MastheadHeaderReceiver& headers, LineReceiver& body) {
    m_headers = &headers;
    m_body = &body;
    m_depth = 0;
    headers.Reset();
    return *this;
}

void MastheadMaker::Start(uint32_t) {
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_fieldIndex = 0;
    if (m_headers) m_headers->Reset();
}

DataReceiver& MastheadMaker::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fieldMaker(m_contentType);
    const unsigned long index = m_fieldIndex++;
    if (!m_headers) return DataReceiver::ignore;
    return m_headers->StartField(index, name);
}

LineReceiver& MastheadMaker::StartBody(uint32_t) {
    const MIMEType type = m_contentType.Type();
    const bool related = type == MIMEType(MIMEType::cMultipartRelated);
    const bool signedWrapper = type == MIMEType(MIMEType::cMultipartSigned);
    if (!related && !signedWrapper) throw NotAMasthead();
    if (related && !Ascii::EqualIgnoringCase(m_contentType.TypeParameter(), MastheadTypeParameter())) {
        throw NotAMasthead();
    }
    if (m_depth >= cMaxNesting) throw NotAMasthead();
    if (m_depth == m_stages.size()) m_stages.push_back(std::make_unique<Stage>());
    Stage& stage = *m_stages[m_depth++];
    if (related) return stage.splitter(*m_body, m_contentType.Boundary());
    stage.remover.Reset();
    stage.maker(*this);
    return stage.splitter(stage.remover, m_contentType.Boundary());
}

void MastheadMaker::ReceiveEnd(uint32_t) {
    // Every message that ends had its body started, so its stage is the
    // innermost one still open.
    if (m_depth > 0) --m_depth;
}
