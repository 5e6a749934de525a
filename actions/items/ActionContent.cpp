#include "actions/items/ActionContent.h"

#include "actions/items/MessageFormatError.h"
#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/readers/LeafContentFiller.h"

namespace {

constexpr uint32_t cTextHTML = 0x0003;

bool IsDescription(MIMEType type) { return type.Code() == MIMEType::cTextPlain || type.Code() == cTextHTML; }

}  // namespace

void ActionContent::StartBody(MIMEType type) {
    if (!m_expectTop) return;
    m_expectTop = false;
    if (!LeafContentFiller::IsAcceptedTopType(type)) throw MessageFormatError();
    m_type = type;
}

void ActionContent::SetRange(const ActionContentItem& item) {
    m_rangeStart = item.m_bodyStart;
    m_rangeEnd = item.m_end;
    m_partSubject = item.m_subject;
}

void ActionContent::ReceiveEnd(const ActionContentItem& item) {
    if (IsDescription(m_type) || m_type.Code() == AnalysisContentTypes::cAnalysis) {
        SetRange(item);
        return;
    }
    if (m_type.Code() == MIMEType::cMultipartMixed) {
        if (m_firstPartSeen) {
            m_parts.Append(item);
            return;
        }
        m_firstPartSeen = true;
        SetRange(item);
        return;
    }
    if (m_type.Code() == MIMEType::cMultipartRelated) {
        ReceiveRelatedEnd(item);
        return;
    }
    throw MessageFormatError();
}

void ActionContent::ReceiveRelatedEnd(const ActionContentItem& item) {
    if (IsDescription(item.m_type)) {
        SetRange(item);
        return;
    }
    if (LeafContentFiller::IsScriptPart(item.m_type)) {
        m_parts.Append(item);
        return;
    }
    // The item's own message ends last and adds nothing.
    if (item.m_type.Code() == MIMEType::cMultipartRelated) return;
    throw MessageFormatError();
}
