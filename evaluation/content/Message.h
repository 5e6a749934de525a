// Message: the parsed header of one content item as the message cache keeps
// it: its subject (the first 256 bytes of the "subject" field) and where its
// header and body begin in the content file. Built by reading the item's
// byte range again from its content file until the header has been read.
// Owned by its cache entry; main thread only.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class MessageLocation;

class Message {
public:
    // The longest subject kept, in bytes.
    static constexpr uint32_t cSubjectCapacity = 256;

    // No subject; header and body start 0.
    Message() = default;
    // Reads the item's header from its content file (opened through the
    // open-file cache and closed again); the file layer's and the MIME
    // reader's exceptions pass on. Before the header is read, both offsets
    // hold the item's range start.
    explicit Message(const MessageLocation& item);

    // The header was read: the subject (cut to 256 bytes) and both offsets.
    void AdviceStart(uint32_t headerStart, uint32_t bodyStart, ConstData subject);

    // The item's subject text, null when it has none.
    const char* Subject() const { return m_subject.GetSize() ? m_subject.CString() : nullptr; }
    uint32_t HeaderStart() const { return m_headerStart; }
    uint32_t BodyStart() const { return m_bodyStart; }
    // Still reading: the header's end has not been met yet.
    bool Reading() const { return m_reading; }

private:
    Stringy m_subject;
    uint32_t m_headerStart = 0;
    uint32_t m_bodyStart = 0;
    bool m_reading = false;
};
