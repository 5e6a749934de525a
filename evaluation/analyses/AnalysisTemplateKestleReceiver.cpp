#include "evaluation/analyses/AnalysisTemplateKestleReceiver.h"

#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/analyses/AnalysisItemReader.h"

AnalysisTemplateKestleReceiver::AnalysisTemplateKestleReceiver(const MessageLocation& item,
                                                               AnalysisTemplateReceiver& target)
    : m_item(item), m_templateParts(target), m_templateMaker(m_templateParts) {}

void AnalysisTemplateKestleReceiver::Parse() {
    m_templateParts.Reset();
    AnalysisItemReader::Read(m_item, *this);
}

void AnalysisTemplateKestleReceiver::Start(uint32_t) { Reset(); }

bool AnalysisTemplateKestleReceiver::RecurseStartBody(uint32_t, MIMEType& type) {
    m_type = type;
    return AnalysisContentTypes::Descends(type.Code());
}

LineReceiver& AnalysisTemplateKestleReceiver::StartBody(uint32_t) {
    if (m_type.Code() == AnalysisContentTypes::cAnalysisTemplate) return m_templateMaker;
    return LineReceiver::ignore;
}

MIMEType AnalysisTemplateKestleReceiver::DefaultPartType(MIMEType enclosing) {
    if (enclosing.Code() == MIMEType::cMultipartDigest) return MIMEType(MIMEType::cMessageRFC822);
    return MIMEType(MIMEType::cTextPlain);
}
