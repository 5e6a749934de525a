#include "evaluation/analyses/AnalysisTemplateReceiver.h"

#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/languages/IntervalText.h"
#include "sites/Site.h"

AnalysisTemplateReceiver::AnalysisTemplateReceiver(AnalysisPropertyList& target, const MessageLocation& item,
                                                   bool fresh)
    : m_target(target), m_item(item), m_fresh(fresh) {}

void AnalysisTemplateReceiver::Reset() {
    m_type = MIMEType(MIMEType::cTextPlain);
    m_propertyId.clear();
    m_period.clear();
    m_statistics.Rewind();
}

void AnalysisTemplateReceiver::Start(uint32_t) { Reset(); }

DataReceiver& AnalysisTemplateReceiver::StartField(uint32_t, ConstData name) {
    m_inPropertyPart = false;
    if (name == ConstData("x-property-id")) return m_propertyIdReceiver(m_propertyId);
    if (name == ConstData("x-relevance-evaluation-period")) return m_periodReceiver(m_period);
    if (name == ConstData("x-keep-statistics")) return m_filler(m_statistics);
    // "content-type" is read by the MessagePartMaker, which hands the type
    // to RecurseStartBody.
    return DataReceiver::ignore;
}

bool AnalysisTemplateReceiver::RecurseStartBody(uint32_t, MIMEType& type) {
    m_type = type;
    return AnalysisContentTypes::Descends(type.Code());
}

LineReceiver& AnalysisTemplateReceiver::StartBody(uint32_t position) {
    m_inPropertyPart = m_type.Code() == AnalysisContentTypes::cProperty;
    if (m_inPropertyPart) m_bodyStart = position;
    return LineReceiver::ignore;
}

void AnalysisTemplateReceiver::ReceiveEnd(uint32_t position) {
    if (!m_inPropertyPart) return;
    m_inPropertyPart = false;
    uint64_t propertyId = 0;
    if (!ConstDataToUint64(ConstData(m_propertyId), propertyId)) return;
    const TimeInterval interval = m_period.empty() ? TimeInterval() : TextToInterval(ConstData(m_period));
    const unsigned long itemStart = m_item.GetRange().begin;
    const Range<unsigned long> range{itemStart + m_bodyStart, itemStart + position};
    const Site* site = m_item.GetSite();
    const Stringy siteURL = site ? site->SiteLocatorDecoded() : Stringy("");
    const bool keepStatistics = Ascii::EqualIgnoringCase(m_statistics.Used(), ConstData("true"));
    m_target.SetMatchingPropertyItems(m_fresh, siteURL.AsConstData(), m_item.Id(), propertyId, keepStatistics,
                                      interval, range, m_item.File().ModificationTime());
}

MIMEType AnalysisTemplateReceiver::DefaultPartType(MIMEType enclosing) {
    if (enclosing.Code() == MIMEType::cMultipartDigest) return MIMEType(MIMEType::cMessageRFC822);
    return MIMEType(MIMEType::cTextPlain);
}
