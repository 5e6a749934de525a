// DigestReceiver: the MessageReceiver that walks the nesting of a content
// file (".zkm"). A message whose type is multipart/digest, message/rfc822 or
// multipart/signed is a container: its body is parsed for nested messages by
// readers this object pushes on its own stacks (a digest is split at its
// boundary, a message/rfc822 body is one message, of a signed body only the
// signed part is read). Any other type is a leaf whose body is skipped. In a
// digest a part without content type is message/rfc822, elsewhere
// text/plain. Derived receivers add what they do with the messages; the
// readers of one item's own parts use StartLeafBody / ReceiveLeafEnd.
// A message that would open a level past the MIME nesting limit
// (cMaxMIMENesting, formats/mime/MIMENestingTooDeep.h) throws
// ContentNestingTooDeep, the content files' kind of MIMENestingTooDeep. Owns
// its nested readers; main thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/streams/BufferFiller.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "formats/mime/MIMEType.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignatureRemover.h"
#include "formats/mime/StructuredFieldMaker.h"

// A content file nests its messages deeper than cMaxMIMENesting. Its own
// name, which the content-file callers log and catch; whoever catches every
// reader's refusal catches MIMENestingTooDeep.
ZIV_EXCEPTION_CLASS(ContentNestingTooDeep, MIMENestingTooDeep);

class DigestReceiver : public MessageReceiver {
public:
    // The shared MIME nesting limit: open messages at most.
    static constexpr uint32_t cMaxDepth = cMaxMIMENesting;

    DigestReceiver();
    // For readers of one item's own parts, which start inside the item's
    // body: the content-type reader starts with the item's type and the
    // boundary its parts are split at (a multipart item's own "boundary";
    // empty for other types). Throws ContentTypeParameterTooLong for a
    // boundary longer than ContentTypeReceiver holds.
    DigestReceiver(MIMEType itemType, ConstData boundary);
    ~DigestReceiver() override;
    DigestReceiver(const DigestReceiver&) = delete;
    DigestReceiver& operator=(const DigestReceiver&) = delete;

    // A message begins: depth + 1, its default type set from the enclosing
    // one. Throws ContentNestingTooDeep past cMaxDepth open messages.
    void Start(uint32_t offset) override;
    // "content-type" goes to the content-type parser, every other field is
    // ignored. Derived receivers that route fields themselves send
    // "content-type" to ContentTypeField().
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    void EndField(uint32_t offset) override;
    // The body of a container goes to a nested reader (ignoring false), a
    // leaf's body is ignored (ignoring true). Throws MultipartBoundaryTooLong
    // for a digest or signed boundary the splitter cannot hold.
    LineReceiver& StartBody(uint32_t offset) override;
    // The message ends: its nested readers are dropped; afterwards Ignoring()
    // tells whether it was a leaf.
    void ReceiveEnd(uint32_t offset) override;
    // For readers of one item's own parts: multipart/mixed, multipart/related
    // and unlisted multipart subtypes are split into messages, message/rfc822
    // read as one, everything else ignored. ReceiveLeafEnd mirrors it.
    virtual LineReceiver& StartLeafBody(uint32_t offset);
    virtual void ReceiveLeafEnd(uint32_t offset);
    // Back to the state before the first message; nested readers destroyed.
    virtual void Reset();

    // The current message is an analysis: multipart/related with the "type"
    // parameter "application/x-tavrel-itclient-analysis" in any letter case.
    bool AnalysisType() const;

    bool Ignoring() const { return m_ignoring; }
    uint32_t Depth() const { return m_depth; }
    // Offsets from the start of the stream: the current message's Start, and
    // the latest StartBody or ReceiveEnd.
    uint32_t StartOffset() const { return m_startOffset; }
    uint32_t CurrentOffset() const { return m_currentOffset; }
    // The current message's type once its body started.
    MIMEType CurrentType() const { return m_currentType; }
    const ContentTypeReceiver& ContentType() const { return m_contentType; }

    // ASCII letters compared without case.
    static bool SameIgnoringCase(ConstData a, ConstData b);

protected:
    // The receiver of a "content-type" value for this message.
    DataReceiver& ContentTypeField();

    // Copies field values of derived receivers into their buffers.
    BufferFiller m_fieldFiller;

private:
    static bool IsSplitLeaf(MIMEType type);
    MessageMaker& PushMaker();
    LineReceiver& PushSplitter(LineReceiver& parts);
    void PopMaker();
    void PopSplitter();
    void PushType();
    void PopType();

    bool m_ignoring = false;
    uint32_t m_depth = 0;
    uint32_t m_startOffset = 0;
    uint32_t m_currentOffset = 0;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_contentTypeLexer;
    MIMEType m_currentType{MIMEType::cMessageRFC822};
    ExtensibleArray<MIMEType, 10> m_types;
    ExtensibleArray<MultipartSplitter, 3> m_splitters;
    ExtensibleArray<MessageMaker, 6> m_makers;
    ExtensibleArray<SignatureRemover, 2> m_removers;
};
