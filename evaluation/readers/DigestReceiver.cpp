/*
 * Follows nested messages by handing each container's body to readers that call back into this
 * same object. Start saves the enclosing type and sets the default, StartBody or StartLeafBody
 * fixes the type and pushes readers, and the matching end call pops both. All levels share one
 * m_contentType, which holds the most recently started message's values, while m_types lets
 * m_currentType return to the enclosing message's type.
 */
#include "evaluation/readers/DigestReceiver.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/streams/DataReceiver.h"

namespace {

constexpr char cAnalysisTypeParameter[] = "application/x-tavrel-itclient-analysis";

}  // namespace

DigestReceiver::DigestReceiver() { m_contentTypeLexer(m_contentType); }

DigestReceiver::DigestReceiver(MIMEType itemType, ConstData boundary) {
    m_contentTypeLexer(m_contentType);
    m_contentType.Reset(itemType);
    // Feeds the boundary in as if a content-type field had supplied it, so StartLeafBody can split
    // at it before any Start has reset the parser.
    StartReceiveAndEnd(m_contentType.StartAttribute(ConstData("boundary")), boundary);
}

// Called from a destructor, this runs DigestReceiver's own Reset, not a derived override.
DigestReceiver::~DigestReceiver() { Reset(); }

bool DigestReceiver::SameIgnoringCase(ConstData a, ConstData b) {
    if (a.Length() != b.Length()) return false;
    for (uint32_t i = 0; i < a.Length(); ++i) {
        if (Ascii::ToLowerCase(a.Start()[i]) != Ascii::ToLowerCase(b.Start()[i])) return false;
    }
    return true;
}

bool DigestReceiver::IsSplitLeaf(MIMEType type) {
    return type.Code() == MIMEType::cMultipartMixed || type.Code() == MIMEType::cMultipartRelated ||
           type == MIMEType::OtherOf(MIMEMajorType(MIMEMajorType::cMultipart));
}

void DigestReceiver::PushType() { m_types.Append(m_currentType); }

void DigestReceiver::PopType() {
    if (m_types.IsEmpty()) return;
    m_currentType = m_types.Last();
    m_types.Release(1);
}

MessageMaker& DigestReceiver::PushMaker() { return m_makers.Emplace(*this); }

// Takes the boundary m_contentType holds now, so it must run before a nested Start resets that
// parser.
LineReceiver& DigestReceiver::PushSplitter(LineReceiver& parts) {
    return m_splitters.Emplace(parts, m_contentType.Boundary());
}

void DigestReceiver::PopMaker() {
    if (!m_makers.IsEmpty()) m_makers.Release(1);
}

void DigestReceiver::PopSplitter() {
    if (!m_splitters.IsEmpty()) m_splitters.Release(1);
}

void DigestReceiver::Start(uint32_t offset) {
    // Checked before anything changes, so a refusal leaves the depth and the type stack as they
    // were.
    RefuseNestingPastLimit<ContentNestingTooDeep>(m_depth);
    ++m_depth;
    PushType();
    // m_currentType is still the enclosing message's type here and changes only when the body
    // starts. A part of a digest therefore defaults to message/rfc822, and the message inside that
    // part, enclosed by message/rfc822, to text/plain.
    const bool inDigest = m_currentType.Code() == MIMEType::cMultipartDigest;
    m_contentType.Reset(MIMEType(inDigest ? MIMEType::cMessageRFC822 : MIMEType::cTextPlain));
    m_startOffset = offset;
    m_currentOffset = offset;
}

DataReceiver& DigestReceiver::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return ContentTypeField();
    return DataReceiver::ignore;
}

void DigestReceiver::EndField(uint32_t) {}

DataReceiver& DigestReceiver::ContentTypeField() { return m_contentTypeLexer; }

LineReceiver& DigestReceiver::StartBody(uint32_t offset) {
    m_currentOffset = offset;
    m_currentType = m_contentType.Type();
    switch (m_currentType.Code()) {
        // Built from the inside out: lines pass from the splitter to the remover to the maker,
        // which calls this object for the nested message.
        case MIMEType::cMultipartSigned: {
            MessageMaker& maker = PushMaker();
            SignatureRemover& remover = m_removers.Emplace(maker);
            m_ignoring = false;
            return PushSplitter(remover);
        }
        case MIMEType::cMessageRFC822:
            m_ignoring = false;
            return PushMaker();
        case MIMEType::cMultipartDigest:
            m_ignoring = false;
            return PushSplitter(PushMaker());
        default:
            m_ignoring = true;
            return LineReceiver::ignore;
    }
}

void DigestReceiver::ReceiveEnd(uint32_t offset) {
    m_currentOffset = offset;
    m_ignoring = true;
    if (m_depth > 0) --m_depth;
    // Nested messages have restored m_currentType by now, so it selects the same case as in
    // StartBody. Readers go in reverse order of construction, so none outlives the one it feeds.
    switch (m_currentType.Code()) {
        case MIMEType::cMultipartSigned:
            PopSplitter();
            PopMaker();
            if (!m_removers.IsEmpty()) m_removers.Release(1);
            m_ignoring = false;
            break;
        case MIMEType::cMessageRFC822:
            PopMaker();
            m_ignoring = false;
            break;
        case MIMEType::cMultipartDigest:
            PopSplitter();
            PopMaker();
            m_ignoring = false;
            break;
        default:
            break;
    }
    PopType();
}

LineReceiver& DigestReceiver::StartLeafBody(uint32_t offset) {
    m_currentOffset = offset;
    m_currentType = m_contentType.Type();
    if (IsSplitLeaf(m_currentType)) {
        m_ignoring = false;
        return PushSplitter(PushMaker());
    }
    if (m_currentType.Code() == MIMEType::cMessageRFC822) {
        m_ignoring = false;
        return PushMaker();
    }
    m_ignoring = true;
    return LineReceiver::ignore;
}

void DigestReceiver::ReceiveLeafEnd(uint32_t offset) {
    m_currentOffset = offset;
    m_ignoring = true;
    if (m_depth > 0) --m_depth;
    // Must test the types exactly as StartLeafBody does, or the pops would not match the pushes.
    if (IsSplitLeaf(m_currentType)) {
        PopSplitter();
        PopMaker();
        m_ignoring = false;
    } else if (m_currentType.Code() == MIMEType::cMessageRFC822) {
        PopMaker();
        m_ignoring = false;
    }
    PopType();
}

// Leaves m_contentType untouched, so a boundary given to the constructor survives. The initial
// message/rfc822 type makes the first message default to text/plain.
void DigestReceiver::Reset() {
    m_ignoring = false;
    m_depth = 0;
    m_startOffset = 0;
    m_currentOffset = 0;
    m_currentType = MIMEType(MIMEType::cMessageRFC822);
    m_splitters.ReleaseAll();
    m_removers.ReleaseAll();
    m_makers.ReleaseAll();
    m_types.ReleaseAll();
}

// Holds only between the message's StartBody and its end or a nested Start; after that,
// m_currentType or the type parameter belongs to another message.
bool DigestReceiver::AnalysisType() const {
    return m_currentType.Code() == MIMEType::cMultipartRelated &&
           SameIgnoringCase(m_contentType.TypeParameter(), ConstData(cAnalysisTypeParameter));
}

