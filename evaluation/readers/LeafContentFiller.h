// LeafContentFiller: reads the parts of one content item while the content
// index merges its file, and tells what the item holds: its top-level type,
// how many script parts of a multipart/related item ended, and whether an
// action part or an analysis-template part started before the first script
// part ended. The owner builds it with the item's type and boundary, calls
// StartBody with the item's body offset, passes it the body lines and
// ReceiveEnd with the item's end, and reads the results then. A top-level
// type other than the accepted ones leaves the body unread. What the MIME
// readers throw passes out (ContentNestingTooDeep, ContentTypeParameterTooLong,
// MultipartBoundaryTooLong, DataOverflow for an over-long "micalg" token).
// Main thread.
#pragma once

#include <cstdint>

#include "evaluation/readers/DigestReceiver.h"
#include "foundation/bytes/BufferOfCapacity.h"
#include "formats/mime/MIMEType.h"

class LeafContentFiller : public DigestReceiver {
public:
    static constexpr uint32_t cSubjectCapacity = 256;

    // The parts are split at the item's own boundary, never at any "--"
    // line. Throws ContentTypeParameterTooLong for an over-long boundary.
    LeafContentFiller(MIMEType itemType, ConstData boundary);

    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    void EndField(uint32_t) override {}
    LineReceiver& StartBody(uint32_t offset) override;
    void ReceiveEnd(uint32_t offset) override;

    MIMEType TopType() const { return m_topType; }
    uint32_t ScriptParts() const { return m_scriptParts; }
    bool HasActionPart() const { return m_hasActionPart; }
    bool HasTemplatePart() const { return m_hasTemplatePart; }

    // application/x-kestle-windows-findfile to -script and the action part.
    static bool IsScriptPart(MIMEType type);
    // The top-level types an action or analysis item may have: text/plain,
    // text/html, application/x-tavrel-itclient-analysis, multipart/mixed and
    // multipart/related.
    static bool IsAcceptedTopType(MIMEType type);

private:

    uint32_t m_scriptParts = 0;
    BufferOfCapacity<cSubjectCapacity> m_subject;
    bool m_hasTemplatePart = false;
    bool m_hasActionPart = false;
    MIMEType m_topType;
    bool m_firstBody = true;
};
