// Message: the parsed header of one content item as the message cache keeps
// it; so far its subject. Owned by the cache entry (the item itself, until
// the content store's cache is built); main thread only.
#pragma once

#include "foundation/strings/Stringy.h"

class Message {
public:
    // A null subject: the item has none.
    explicit Message(const char* subject = nullptr) : m_subject(subject) {}

    // The item's subject text, null when it has none.
    const char* Subject() const { return m_subject.GetSize() ? m_subject.CString() : nullptr; }

private:
    Stringy m_subject;
};
