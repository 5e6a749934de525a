// AnalysisTemplateKestleReceiver: reads one analysis item again from its
// content file and hands the body of its application/x-tavrel-analysis-
// template part, read as a MIME message of its own, to an
// AnalysisTemplateReceiver; every other body is ignored. It descends into
// multipart/digest, related and signed only. Owned by its caller; main
// thread.
#pragma once

#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisTemplateReceiver.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "formats/mime/MessagePartReceiver.h"

class AnalysisTemplateKestleReceiver : public MessagePartReceiver {
public:
    // item and target are not owned and must outlive the receiver.
    AnalysisTemplateKestleReceiver(const MessageLocation& item, AnalysisTemplateReceiver& target);

    // Reads the item's byte range (AnalysisItemReader) and drives the
    // target; the file layer's, the MIME readers' and the target's errors
    // pass on.
    void Parse();

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t, ConstData) override { return DataReceiver::ignore; }
    void EndField(uint32_t) override {}
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t) override {}
    bool RecurseStartBody(uint32_t position, MIMEType& type) override;
    void RecurseEnd(uint32_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override;
    void Reset() { m_type = MIMEType(MIMEType::cTextPlain); }

private:
    const MessageLocation& m_item;
    DigestSplitterFactory m_factory;
    MIMEType m_type;
    MessagePartMaker m_templateParts;
    MessageMaker m_templateMaker;
};
