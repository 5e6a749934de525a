// MessageLocation: one content item of the content index: its 64-bit id, the
// site whose content file holds it, and its parsed header (reached through
// MessageReference). The site is not owned. Main thread only.
#pragma once

#include <cstdint>

#include "evaluation/Message.h"

class Site;

class MessageLocation {
public:
    // site may be null (an item whose file's site is unknown); a null subject
    // means the item has none.
    MessageLocation(Site* site, uint64_t id, const char* subject) : m_site(site), m_id(id), m_message(subject) {}

    uint64_t Id() const { return m_id; }
    // The site that owns the item's content file, or null.
    Site* GetSite() const { return m_site; }

private:
    friend class MessageReference;

    Site* m_site;
    uint64_t m_id;
    Message m_message;
};
