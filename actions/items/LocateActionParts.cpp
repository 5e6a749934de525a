// The script and description of an action item, from its MIME structure.
#include "actions/items/LocateActionParts.h"

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentFiller.h"
#include "evaluation/content/MessageLocation.h"
#include "formats/mime/MIMEType.h"

namespace {

constexpr uint32_t cActionPart = 0x4026;  // application/x-tavrel-itclient-action

}  // namespace

bool IsSingleActionPart(const ActionContent& content) {
    return content.m_type.Code() == MIMEType::cMultipartRelated && content.m_parts.GetLength() == 1 &&
           content.m_parts[0].m_type.Code() == cActionPart;
}

bool LocateActionParts(const MessageLocation& item, Range<uint32_t>& script, Range<uint32_t>& description,
                       Stringy& subject) {
    MIMEType topType;
    return LocateActionParts(item, script, description, subject, topType);
}

bool LocateActionParts(const MessageLocation& item, Range<uint32_t>& script, Range<uint32_t>& description,
                       Stringy& subject, MIMEType& topType) {
    script = Range<uint32_t>{};
    description = Range<uint32_t>{};
    const uint32_t start = static_cast<uint32_t>(item.GetRange().begin);
    const uint32_t end = static_cast<uint32_t>(item.GetRange().end);
    ActionContent content;
    ActionContentFiller filler(content, item.File(), start, end);
    topType = content.m_type;
    // An item that turned out an analysis template was read only up to its
    // template part: the parts counted so far are not all of its parts.
    if (filler.FoundNewStyleAnalysis() || filler.FoundAnalysisTemplate()) return false;
    if (!IsSingleActionPart(content)) return false;

    const ActionContentItem& action = content.m_parts[0];
    script = Range<uint32_t>{start + action.m_bodyStart, start + action.m_end};
    // A related item without a text part has no description.
    if (content.m_rangeStart != 0 && content.m_rangeStart != content.m_rangeEnd) {
        description = Range<uint32_t>{start + content.m_rangeStart, start + content.m_rangeEnd};
    }
    subject = content.m_subject;
    return true;
}
