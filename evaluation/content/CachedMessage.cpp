#include "evaluation/content/CachedMessage.h"

#include "evaluation/MessageLocation.h"

CachedMessage::CachedMessage(MessageLocation& location, MessageCache* cache)
    : m_message(location), m_cache(cache), m_location(&location) {
    location.SetMessage(this);
}

CachedMessage::~CachedMessage() {
    if (m_location && m_location->GetMessage() == this) m_location->SetMessage(nullptr);
}

CachedMessage& CachedMessage::operator=(const CachedMessage& other) {
    if (this == &other) return *this;
    m_message = other.m_message;
    m_cache = other.m_cache;
    m_referenceCount = 0;
    m_nextFree = m_previousFree = nullptr;
    m_free = false;
    return *this;
}
