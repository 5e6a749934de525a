#include "actions/items/ActionContentFiller.h"

#include "actions/items/FoundAnalysisTemplateItem.h"
#include "actions/items/FoundNewStyleAnalysisItem.h"
#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/readers/AdviceMaker.h"
#include "foundation/containers/TokenTable.h"
#include "runtime/files/FileReadingLoop.h"

namespace {

// The read size: one page of the file at a time.
constexpr uint32_t cChunk = 4096;

enum ContentField : uint32_t {
    cOtherField = 0,
    cContentType,
    cSubject,
    cContentId,
    cSiteContext,
    cKestleContext,
};

constexpr TokenTableAssociation<ContentField> cContentFieldRows[] = {
    {"content-id", cContentId},
    {"content-type", cContentType},
    {"kestle-context", cKestleContext},
    {"site-context", cSiteContext},
    {"subject", cSubject},
    {nullptr, cOtherField},
};

constexpr TokenTable<ContentField> cContentFields(cContentFieldRows);

}  // namespace

ActionContentFiller::ActionContentFiller(ActionContent& content, MessageFile& file, uint32_t start, uint32_t end)
    : m_content(content) {
    // Released on every way out, the early stops and every error included.
    OpenFileScope open(file);
    try {
        Read(file, start, end);
    } catch (const FoundNewStyleAnalysisItem&) {
        m_foundNewStyleAnalysis = true;
    } catch (const FoundAnalysisTemplateItem&) {
        m_foundAnalysisTemplate = true;
    }
}

ActionContentFiller::~ActionContentFiller() = default;

void ActionContentFiller::Read(MessageFile& file, uint32_t start, uint32_t end) {
    AdviceMaker maker(*this);
    maker.StartFile();
    byte buffer[cChunk];
    for (FileReadingLoop loop(Data(buffer, cChunk), file.ReadingPath(), start, end); loop.Unfinished(); ++loop)
        maker.Receive(loop.Chunk());
    maker.EndFile();
}

void ActionContentFiller::Start(uint32_t offset) {
    DigestReceiver::Start(offset);
    m_stack.Emplace(offset);
}

DataReceiver& ActionContentFiller::StartField(uint32_t, ConstData name) {
    switch (cContentFields[name]) {
        case cContentType:
            return ContentTypeField();
        case cSubject:
            return m_fieldFiller(m_subjectBuffer.GetBuffer());
        case cContentId:
            return m_fieldFiller(m_contentIdBuffer.GetBuffer());
        case cSiteContext:
            return m_fieldFiller(m_siteContext.GetBuffer());
        case cKestleContext:
            return m_fieldFiller(m_kestleContext.GetBuffer());
        case cOtherField:
            break;
    }
    return DataReceiver::ignore;
}

LineReceiver& ActionContentFiller::StartBody(uint32_t offset) {
    const MIMEType declared = ContentType().Type();
    if (declared.Code() == MIMEType::cMultipartRelated &&
        ContentType().TypeParameter() == ConstData(AnalysisContentTypes::cAnalysisTypeParameter))
        throw FoundNewStyleAnalysisItem();
    if (declared.Code() == AnalysisContentTypes::cAnalysisTemplate) throw FoundAnalysisTemplateItem();

    LineReceiver& body = StartLeafBody(offset);
    ActionContentItem& item = m_stack.Last();
    item.m_bodySeen = true;
    item.m_depth = Depth();
    item.m_type = CurrentType();
    item.m_bodyStart = offset;
    item.m_subject = Stringy(m_subjectBuffer.Text());
    if (m_stack.GetLength() == 1 && m_content.m_subject.IsEmpty()) m_content.m_subject = item.m_subject;
    if (!m_contentIdBuffer.Text().IsEmpty()) {
        item.m_contentId = Stringy(m_contentIdBuffer.Text());
        item.m_contentId.StripLeadingAndTrailingWhite();
    }
    item.m_end = offset;
    m_content.StartBody(CurrentType());
    return body;
}

void ActionContentFiller::ReceiveEnd(uint32_t offset) {
    ReceiveLeafEnd(offset);
    if (m_stack.IsEmpty()) return;
    ActionContentItem& item = m_stack.Last();
    item.m_endSeen = true;
    item.m_end = offset;
    m_content.ReceiveEnd(item);
    m_stack.Release(1);
}
