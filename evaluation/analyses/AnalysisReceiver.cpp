#include "evaluation/analyses/AnalysisReceiver.h"

#include "evaluation/analyses/AnalysisContentTypes.h"
#include "foundation/bytes/Ascii.h"

namespace {

enum Field { cOther, cContentType, cKestleContext, cPropertyId, cResultId, cSiteContext, cKeepStatistics };

Field FieldOf(ConstData name) {
    // The names arrive lower-cased.
    static const struct {
        const char* name;
        Field field;
    } cFields[] = {{"content-type", cContentType},     {"kestle-context", cKestleContext},
                   {"site-context", cSiteContext},     {"x-keep-statistics", cKeepStatistics},
                   {"x-property-id", cPropertyId},     {"x-result-id", cResultId}};
    for (const auto& row : cFields)
        if (name == ConstData(row.name)) return row.field;
    return cOther;
}

}  // namespace

AnalysisReceiver::AnalysisReceiver(AnalysisPropertyList& target, bool detectNewForm)
    : m_target(target), m_detectNewForm(detectNewForm) {
    m_lexer(m_contentType);
}

void AnalysisReceiver::Start(uint32_t) {
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_kestleContext.Start();
    m_propertyId.Start();
    m_resultId.Start();
    m_siteContext.Rewind();
    m_statistics.Rewind();
}

DataReceiver& AnalysisReceiver::StartField(uint32_t, ConstData name) {
    switch (FieldOf(name)) {
    case cContentType: return m_lexer;
    case cKestleContext: return m_kestleContext();
    case cPropertyId: return m_propertyId();
    case cResultId: return m_resultId();
    case cSiteContext: return m_filler(m_siteContext);
    case cKeepStatistics: return m_filler(m_statistics);
    case cOther: break;
    }
    return DataReceiver::ignore;
}

bool AnalysisReceiver::RecurseStartBody(uint32_t, MIMEType& type) {
    m_type = type;
    if (m_detectNewForm) {
        m_detectNewForm = false;
        if (type.Code() == MIMEType::cMultipartRelated &&
            m_contentType.TypeParameter() == ConstData(AnalysisContentTypes::cAnalysisTypeParameter) &&
            Valid(m_kestleContext) && !m_siteContext.Used().IsEmpty())
            throw FoundNewStyleAnalysis();
    }
    return AnalysisContentTypes::Descends(type.Code());
}

LineReceiver& AnalysisReceiver::StartBody(uint32_t) {
    if (m_type.Code() != AnalysisContentTypes::cPropertyReference) return LineReceiver::ignore;
    if (!Valid(m_kestleContext) || !Valid(m_resultId) || !Valid(m_propertyId)) return LineReceiver::ignore;
    if (m_siteContext.Used().IsEmpty()) return LineReceiver::ignore;
    if (m_target.ExistsProperty(m_resultId.Value(), true)) return LineReceiver::ignore;
    const bool keepStatistics = Ascii::EqualIgnoringCase(m_statistics.Used(), ConstData("true"));
    m_target.AddAnalysisProperty(m_resultId.Value(), m_siteContext.Used(), m_kestleContext.Value(),
                                 m_propertyId.Value(), keepStatistics, false);
    return LineReceiver::ignore;
}

MIMEType AnalysisReceiver::DefaultPartType(MIMEType enclosing) {
    if (enclosing.Code() == MIMEType::cMultipartDigest) return MIMEType(MIMEType::cMessageRFC822);
    return MIMEType(MIMEType::cTextPlain);
}
