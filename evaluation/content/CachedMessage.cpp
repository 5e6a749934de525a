#include "evaluation/content/CachedMessage.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"

CachedMessage::CachedMessage(MessageLocation& location, MessageCache* cache)
    : m_message(location), m_cache(cache), m_location(&location) {
    location.SetMessage(this);
}

bool CachedMessage::BelongsTo(const MessageFile& file) const { return m_location && &m_location->File() == &file; }

CachedMessage* CachedMessage::CachedFor(const MessageLocation& location) { return location.GetMessage(); }

CachedMessage::~CachedMessage() {
    if (m_location && m_location->GetMessage() == this) m_location->SetMessage(nullptr);
}
