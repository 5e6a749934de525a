#include "evaluation/readers/LeafContentFiller.h"

namespace {

constexpr uint32_t cFirstScriptPart = 0x4020;  // application/x-kestle-windows-findfile
constexpr uint32_t cLastScriptPart = 0x4024;   // application/x-kestle-windows-script
constexpr uint32_t cTemplatePart = 0x4025;     // application/x-tavrel-analysis-template
constexpr uint32_t cActionPart = 0x4026;       // application/x-tavrel-itclient-action
constexpr uint32_t cTextHTML = 0x0003;
constexpr uint32_t cOldAnalysis = 0x4027;  // application/x-tavrel-itclient-analysis

}  // namespace

LeafContentFiller::LeafContentFiller(MIMEType itemType, ConstData boundary)
    : DigestReceiver(itemType, boundary), m_topType(itemType) {}

bool LeafContentFiller::IsScriptPart(MIMEType type) {
    return (type.Code() >= cFirstScriptPart && type.Code() <= cLastScriptPart) || type.Code() == cActionPart;
}

bool LeafContentFiller::IsAcceptedTopType(MIMEType type) {
    switch (type.Code()) {
        case MIMEType::cTextPlain:
        case cTextHTML:
        case cOldAnalysis:
        case MIMEType::cMultipartMixed:
        case MIMEType::cMultipartRelated:
            return true;
        default:
            return false;
    }
}

DataReceiver& LeafContentFiller::StartField(uint32_t offset, ConstData name) {
    if (name == ConstData("subject")) return m_fieldFiller(m_subject.GetBuffer());
    return DigestReceiver::StartField(offset, name);
}

LineReceiver& LeafContentFiller::StartBody(uint32_t offset) {
    LineReceiver& body = StartLeafBody(offset);
    if (m_firstBody) {
        m_firstBody = false;
        if (!IsAcceptedTopType(CurrentType())) return LineReceiver::ignore;
        m_topType = CurrentType();
        return body;
    }
    if (m_topType.Code() == MIMEType::cMultipartRelated && m_scriptParts == 0) {
        if (CurrentType().Code() == cActionPart) m_hasActionPart = true;
        if (CurrentType().Code() == cTemplatePart) m_hasTemplatePart = true;
    }
    return body;
}

void LeafContentFiller::ReceiveEnd(uint32_t offset) {
    const MIMEType ended = CurrentType();
    ReceiveLeafEnd(offset);
    if (m_topType.Code() == MIMEType::cMultipartRelated && IsScriptPart(ended)) ++m_scriptParts;
}
