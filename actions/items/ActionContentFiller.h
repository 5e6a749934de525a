// ActionContentFiller: reads one action or analysis item again from its
// content file and fills an ActionContent with its MIME structure (see
// ActionContent). The whole work is done by the constructor; the filled
// content, the flags and the last "site-context" and "kestle-context" values
// are its results. Reading stops early, without an error, when the item is a
// new-style analysis (a multipart/related body whose "type" parameter is
// exactly "application/x-tavrel-itclient-analysis") or when an
// application/x-tavrel-analysis-template part begins; what was filled up to
// there stays in the content. The content must outlive the filler; main
// thread (the open-file cache and the content files are main-thread state).
#pragma once

#include <cstdint>

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentItem.h"
#include "evaluation/readers/DigestReceiver.h"
#include "foundation/bytes/BufferOfCapacity.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"

class MessageFile;

class ActionContentFiller : public DigestReceiver {
public:
    static constexpr uint32_t cSubjectCapacity = 256;
    static constexpr uint32_t cContentIdCapacity = 256;
    static constexpr uint32_t cSiteContextCapacity = 1024;
    static constexpr uint32_t cKestleContextCapacity = 40;

    // Reads the bytes [start, end) of the file, held open through the
    // open-file cache for the call and released on every way out. Throws
    // MessageFormatError for a structure ActionContent refuses; the MIME
    // readers' refusals (ContentNestingTooDeep, ContentTypeParameterTooLong,
    // MultipartBoundaryTooLong, and DataOverflow for a "micalg" token longer
    // than HashAlgorithmReceiver holds); and the file layer's errors of
    // opening and reading (FileReadingLoopEndOfFileError when the file ends
    // before end).
    ActionContentFiller(ActionContent& content, MessageFile& file, uint32_t start, uint32_t end);
    ~ActionContentFiller() override;

    // The message events; offsets count from the item's first byte.
    void Start(uint32_t offset) override;
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    void EndField(uint32_t) override {}
    // Throws FoundNewStyleAnalysisItem or FoundAnalysisTemplateItem (caught
    // by the constructor) and MessageFormatError from ActionContent.
    LineReceiver& StartBody(uint32_t offset) override;
    // Throws MessageFormatError from ActionContent.
    void ReceiveEnd(uint32_t offset) override;

    bool FoundNewStyleAnalysis() const { return m_foundNewStyleAnalysis; }
    bool FoundAnalysisTemplate() const { return m_foundAnalysisTemplate; }
    // The last values read, cut at their capacities; empty when none was read.
    ConstData Subject() const { return m_subjectBuffer.Text(); }
    ConstData ContentId() const { return m_contentIdBuffer.Text(); }
    ConstData SiteContext() const { return m_siteContext.Text(); }
    ConstData KestleContext() const { return m_kestleContext.Text(); }

private:
    // Feeds the range through the line and message splitters into this
    // receiver.
    void Read(MessageFile& file, uint32_t start, uint32_t end);

    ExtensibleArray<ActionContentItem, 10> m_stack;
    ActionContent& m_content;
    BufferOfCapacity<cSubjectCapacity> m_subjectBuffer;
    BufferOfCapacity<cContentIdCapacity> m_contentIdBuffer;
    BufferOfCapacity<cSiteContextCapacity> m_siteContext;
    BufferOfCapacity<cKestleContextCapacity> m_kestleContext;
    bool m_foundNewStyleAnalysis = false;
    bool m_foundAnalysisTemplate = false;
};
