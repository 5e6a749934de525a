// ActionContent: what the MIME structure of one action or analysis item
// holds, as ActionContentFiller reads it: the item's top-level type, the
// byte range and subject of its single body (of the first part of a
// multipart/mixed item, of the description of a multipart/related one), the
// item's own subject, and its script parts (multipart/related) or later parts
// (multipart/mixed). Offsets count from the item's first byte; callers add
// the item's range start for file positions. The content owns its parts and
// texts; one thread at a time (the main thread, which reads items).
#pragma once

#include <cstdint>

#include "actions/items/ActionContentItem.h"
#include "formats/mime/MIMEType.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/strings/Stringy.h"

class ActionContent {
public:
    // No parts, type "not yet known", range 0 and 0, both texts empty.
    ActionContent() = default;
    ActionContent(const ActionContent&) = delete;
    ActionContent& operator=(const ActionContent&) = delete;

    // The type of a body that starts. Only the first call counts: a
    // top-level type other than text/plain, text/html,
    // application/x-tavrel-itclient-analysis, multipart/mixed and
    // multipart/related throws MessageFormatError; later calls do nothing.
    void StartBody(MIMEType type);
    // A part (or the item's own message, which ends last) has ended. Throws
    // MessageFormatError for a part of a multipart/related item that is
    // neither a description (text/plain, text/html), a script part nor the
    // item itself, and for any end while the top-level type was never
    // accepted.
    void ReceiveEnd(const ActionContentItem& item);

    // The script parts (multipart/related) or every part after the first
    // and then the item's own message (multipart/mixed).
    ExtensibleArray<ActionContentItem, 2> m_parts;
    // The item's top-level content type.
    MIMEType m_type{MIMEType::cOther};
    // multipart/mixed: the first part has ended.
    bool m_firstPartSeen = false;
    // True until the first body has started.
    bool m_expectTop = true;
    // The body range of the single body, of the first part of a mixed item
    // or of the description of a related one; 0 and 0 when there is none.
    uint32_t m_rangeStart = 0;
    uint32_t m_rangeEnd = 0;
    // The subject of the part that gave the range.
    Stringy m_partSubject;
    // The subject of the item's own message.
    Stringy m_subject;

private:
    void SetRange(const ActionContentItem& item);
    void ReceiveRelatedEnd(const ActionContentItem& item);
};
