// MessageReference: a scoped handle on an item's parsed header; the arrow
// gives the Message. Lives no longer than its item; main thread only.
#pragma once

#include "evaluation/Message.h"
#include "evaluation/MessageLocation.h"

class MessageReference {
public:
    explicit MessageReference(const MessageLocation& item) : m_message(&item.m_message) {}
    MessageReference(const MessageReference&) = delete;
    MessageReference& operator=(const MessageReference&) = delete;

    const Message* operator->() const { return m_message; }

private:
    const Message* m_message;
};
