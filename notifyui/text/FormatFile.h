// FormatFile: one ".xlat" translation file held whole in memory with the
// translation set built over its bytes. Never copied; the program keeps it
// (through a shared pointer) for as long as a scope of its set is in force.
// One thread.
#pragma once

#include <cstdint>

#include "foundation/containers/SizedAutoArray.h"
#include "foundation/strings/FileLocation.h"
#include "notifyui/text/FormatOverrideSet.h"

class FormatFile {
public:
    // Reads the file whole (its length when opened, exactly) and parses it.
    // Throws the file layer's errors: FileNotFoundError and the other
    // FileIOError kinds, EndOfFileError for a file that shrank while read;
    // FileTooLargeError for 4 GiB or more.
    explicit FormatFile(const FileLocation& location);
    FormatFile(const FormatFile&) = delete;
    FormatFile& operator=(const FormatFile&) = delete;

    uint32_t Length() const { return m_length; }
    const FormatOverrideSet& Overrides() const { return m_overrides; }

private:
    SizedAutoArray<uint8_t> m_bytes;
    uint32_t m_length;
    FormatOverrideSet m_overrides;
};
