// ActionContentItem: one MIME part of an action or analysis item (or the
// item's own message) while ActionContentFiller reads it, and one entry of
// ActionContent's part list. Offsets count from the first byte of the range
// the filler was given. A plain value: copies are deep (the texts own their
// bytes); one thread at a time.
#pragma once

#include <cstdint>

#include "formats/mime/MIMEType.h"
#include "foundation/strings/Stringy.h"

struct ActionContentItem {
    // All three offsets at the part's first header line, both texts empty.
    explicit ActionContentItem(uint32_t offset) : m_start(offset), m_bodyStart(offset), m_end(offset) {}

    bool m_started = true;   // set when the item is created
    bool m_bodySeen = false;  // the part's body has started
    bool m_endSeen = false;   // the part has ended
    // Nesting depth at the body's start: 1 for the item's own message.
    uint32_t m_depth = 0;
    // The part's content type; "not yet known" until its body starts.
    MIMEType m_type{MIMEType::cOther};
    uint32_t m_start;      // the part's first header line
    uint32_t m_bodyStart;  // the body; m_start until the body starts
    uint32_t m_end;        // the part's end; m_bodyStart until the part ends
    Stringy m_subject;     // the part's "subject" (or the one read last before its body)
    // The part's "content-id" without spaces and tabs at its ends; empty when
    // none was read.
    Stringy m_contentId;
};
