// AnalysisReceiver: reads an analysis activation (an item of an action site)
// into the global AnalysisPropertyList. Old form: every part of type
// application/x-tavrel-itclient-property-reference with "kestle-context",
// "site-context", "x-property-id" and "x-result-id" (and optionally
// "x-keep-statistics") becomes one property, unless one with that result id
// is already listed (that one is marked present). New form, while detection
// is armed: an outermost multipart/related body whose "type" parameter is
// exactly "application/x-tavrel-itclient-analysis", with "kestle-context" and
// "site-context" in the item's header, throws FoundNewStyleAnalysis; the
// caller then reads GetSiteContext and GetKestleID. Detection is disarmed at
// the first body, so a multipart/signed wrapper hides the new form. It
// descends into multipart/digest, related and signed only. Fed through a
// MessagePartMaker; owned by its caller; main thread.
#pragma once

#include <cstdint>

#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/Uint64Maker.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessagePartReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

// Stops the reading of a new-form activation.
ZIV_EXCEPTION_CLASS(FoundNewStyleAnalysis, DebuggableException);

class AnalysisReceiver : public MessagePartReceiver {
public:
    static constexpr uint32_t cSiteContextCapacity = 1024;
    static constexpr uint32_t cStatisticsCapacity = 32;

    AnalysisReceiver(AnalysisPropertyList& target, bool detectNewForm);

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t) override {}
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t) override {}
    bool RecurseStartBody(uint32_t position, MIMEType& type) override;
    void RecurseEnd(uint32_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override;

    ConstData GetSiteContext() const { return m_siteContext.Used(); }
    uint64_t GetKestleID() const { return m_kestleContext.Value(); }

private:
    static bool Valid(const Uint64Maker& maker) { return maker.SawDigit() && !maker.Failed(); }

    AnalysisPropertyList& m_target;
    bool m_detectNewForm;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_lexer;
    Uint64Maker m_kestleContext;
    Uint64Maker m_propertyId;
    Uint64Maker m_resultId;
    byte m_siteContextBytes[cSiteContextCapacity];
    byte m_statisticsBytes[cStatisticsCapacity];
    Buffer m_siteContext{Data(m_siteContextBytes, cSiteContextCapacity)};
    Buffer m_statistics{Data(m_statisticsBytes, cStatisticsCapacity)};
    BufferFiller m_filler;
    DigestSplitterFactory m_factory;
    MIMEType m_type;
};
