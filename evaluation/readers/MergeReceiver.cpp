#include "evaluation/readers/MergeReceiver.h"

#include "engine/EngineInterface.h"
#include "evaluation/loading/WinVersion.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/containers/TokenTable.h"

namespace {

enum MergeField : uint32_t {
    cOtherField = 0,
    cContentType = 1,
    cKestleId = 2,
    cKestleUrgent = 3,
    cComponentType = 4,
    cOffer = 5,
    cSuppressReporting = 6,
    cMinimumVersion = 7,
    cIncludeApplicability = 8,
};

constexpr TokenTableAssociation<MergeField> cMergeFieldRows[] = {
    {"content-type", cContentType},
    {"x-action-component-type", cComponentType},
    {"x-action-suppress-reporting", cSuppressReporting},
    {"x-include-in-group-applicability", cIncludeApplicability},
    {"x-kestle-id", cKestleId},
    {"x-kestle-urgent", cKestleUrgent},
    {"x-offer", cOffer},
    {"x-tavrel-minimum-required-client-version", cMinimumVersion},
    {nullptr, cOtherField},
};

constexpr TokenTable<MergeField> cMergeFields(cMergeFieldRows);

// The analysis type parameter, compared exactly here (the index's analysis
// mark ignores case).
constexpr char cAnalysisType[] = "application/x-tavrel-itclient-analysis";
constexpr uint32_t cSinglePartAnalysis = 0x4027;  // application/x-tavrel-itclient-analysis

uint64_t ItemId(ConstData text) {
    uint64_t id = 0;
    if (!ConstDataToUint64(text, id)) return 0;
    return id;
}

}  // namespace

MergeReceiver::~MergeReceiver() = default;

void MergeReceiver::Start(uint32_t offset) {
    AdviceListReceiver::Start(offset);
    m_id.Clear();
    m_componentType.Clear();
    m_urgent.Clear();
    m_minimumVersion.Clear();
    m_includeApplicability.Clear();
    m_offer = 0;
    m_suppressReporting = 0;
}

DataReceiver& MergeReceiver::StartField(uint32_t offset, ConstData name) {
    switch (cMergeFields[name]) {
        case cContentType:
            return ContentTypeField();
        case cKestleId:
            return m_fieldFiller(m_id.buffer);
        case cKestleUrgent:
            return m_fieldFiller(m_urgent.buffer);
        case cComponentType:
            return m_fieldFiller(m_componentType.buffer);
        case cOffer:
            return m_integer(m_offer);
        case cSuppressReporting:
            return m_integer(m_suppressReporting);
        case cMinimumVersion:
            return m_fieldFiller(m_minimumVersion.buffer);
        case cIncludeApplicability:
            return m_fieldFiller(m_includeApplicability.buffer);
        case cOtherField:
            break;
    }
    (void)offset;
    return DataReceiver::ignore;
}

bool MergeReceiver::ActionContent70(bool parentActionContent70) const {
    if (parentActionContent70) return true;
    if (m_minimumVersion.Text().IsEmpty()) return false;
    const ConstData text = m_minimumVersion.Text();
    const WinVersion version =
        WinVersionFromString(reinterpret_cast<const char*>(text.Start()), text.Length());
    return !(version < WinVersion(7, 0, 0, 0));
}

LineReceiver& MergeReceiver::StartBody(uint32_t offset) {
    LineReceiver& body = AdviceListReceiver::StartBody(offset);
    bool parentGroup = false;
    bool parentContent70 = false;
    GetParentAttributes(parentGroup, parentContent70);
    const bool multiActionGroup = parentGroup || m_componentType.Text() == ConstData("Group Header");
    const bool actionContent70 = ActionContent70(parentContent70);
    const unsigned long long id = ItemId(m_id.Text());
    const ConstData include = m_includeApplicability.Text();
    const bool includeApplicability = include.IsEmpty() || !SameIgnoringCase(include, ConstData("false"));
    const bool leaf = Ignoring();
    List().AdviceStart(File(), AdviceListIndex(), Range<unsigned long>{StartOffset(), offset},
                       ParentAdviceListIndex(), AnalysisType(), leaf, m_urgent.Text() == ConstData("true"),
                       cUnevaluatedFingerprint, multiActionGroup, actionContent70, id, m_offer == 1,
                       m_suppressReporting == 1, includeApplicability);
    if (!leaf) return body;

    m_analysis = m_templatePartSeen = m_actionPartSeen = m_singlePartAnalysis = false;
    const MIMEType type = CurrentType();
    if (type.Code() == cSinglePartAnalysis) {
        m_singlePartAnalysis = true;
        return body;
    }
    if (type.Code() != MIMEType::cMultipartRelated) return body;
    if (ContentType().TypeParameter() == ConstData(cAnalysisType)) {
        m_analysis = true;
        return body;
    }
    m_leafFiller.reset();
    // The filler splits the parts at this item's own boundary.
    m_leafFiller = std::make_unique<LeafContentFiller>(type, ContentType().Boundary());
    return m_leafFiller->StartBody(offset);
}

void MergeReceiver::ReceiveEnd(uint32_t offset) {
    AdviceListReceiver::ReceiveEnd(offset);
    if (m_leafFiller) {
        m_leafFiller->ReceiveEnd(offset);
        m_templatePartSeen = m_leafFiller->HasTemplatePart();
        m_actionPartSeen = m_leafFiller->HasActionPart();
        m_leafFiller.reset();
    }
    NotationHolder* holder = Holder();
    if (!holder) return;
    if (!Ignoring()) {
        List().AdviceTransferEnd(false, false, false, false, *holder, AdviceListIndex(), offset);
        return;
    }
    List().AdviceTransferEnd(m_analysis, m_singlePartAnalysis, m_templatePartSeen, m_actionPartSeen, *holder,
                             AdviceListIndex(), offset);
}
