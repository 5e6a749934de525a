#include "reporting/reports/DetermineKestleType.h"

#include <cstdint>

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentFiller.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/LocateActionParts.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/notations/NotationReference.h"

namespace {

uint16_t KindOf(const MessageLocation& item) {
    ActionContent content;
    const ActionContentFiller filler(content, item.File(), static_cast<uint32_t>(item.GetRange().begin),
                                     static_cast<uint32_t>(item.GetRange().end));
    if (filler.FoundNewStyleAnalysis()) return ActionStateFlags::cKindNewStyleAnalysis;
    if (filler.FoundAnalysisTemplate()) return ActionStateFlags::cKindAnalysisTemplate;
    if (content.m_type.Code() == AnalysisContentTypes::cAnalysis) return ActionStateFlags::cKindAnalysis;
    if (IsSingleActionPart(content)) return ActionStateFlags::cKindAction;
    return ActionStateFlags::cKindOther;
}

}  // namespace

void DetermineKestleType(MessageLocation& item, NotationReference& notation) {
    const uint16_t kind = KindOf(item);
    if ((notation->ActionState().flagWord & kind) == 0) notation.Set()->ActionState().flagWord |= kind;
    if (kind == ActionStateFlags::cKindNewStyleAnalysis && !item.Has(Notation::cAnalysis)) item.SetAnalysis(true);
}
