// AnalysisTemplateReceiver: reads the property parts of one analysis
// template into an AnalysisPropertyList. Each part of type
// application/x-tavrel-itclient-property with a decimal "x-property-id"
// gives SetMatchingPropertyItems its evaluation period
// ("x-relevance-evaluation-period", none when absent or empty), its
// statistics flag ("x-keep-statistics" equal to "true" in any case) and the
// byte range of its body (the relevance text) in the item's content file;
// a part whose id does not parse is skipped. It descends into
// multipart/digest, related and signed only. Positions it is given count
// from the item's first byte. Fed through a MessagePartMaker (by
// AnalysisTemplateKestleReceiver); owned by its caller; main thread.
#pragma once

#include <cstdint>
#include <string>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessagePartReceiver.h"

class AnalysisTemplateReceiver : public MessagePartReceiver {
public:
    static constexpr uint32_t cStatisticsCapacity = 32;

    // fresh: the list has no property of this analysis yet (passed on to
    // SetMatchingPropertyItems).
    AnalysisTemplateReceiver(AnalysisPropertyList& target, const MessageLocation& item, bool fresh);

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t) override {}
    LineReceiver& StartBody(uint32_t position) override;
    // Passes one property part to the list. A period text outside the
    // interval language throws ParsingFailure; the list's errors pass on.
    void ReceiveEnd(uint32_t position) override;
    bool RecurseStartBody(uint32_t position, MIMEType& type) override;
    void RecurseEnd(uint32_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override;
    // Clears the type, both texts and the statistics buffer.
    void Reset();

private:
    AnalysisPropertyList& m_target;
    const MessageLocation& m_item;
    bool m_inPropertyPart = false;
    uint32_t m_bodyStart = 0;
    DigestSplitterFactory m_factory;
    MIMEType m_type;
    StringReceiver m_propertyIdReceiver;
    std::string m_propertyId;
    StringReceiver m_periodReceiver;
    std::string m_period;
    byte m_statisticsBytes[cStatisticsCapacity];
    Buffer m_statistics{Data(m_statisticsBytes, cStatisticsCapacity)};
    BufferFiller m_filler;
    bool m_fresh;
};
