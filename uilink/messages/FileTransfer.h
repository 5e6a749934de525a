// FileTransfer: a file carried inside a UI protocol message, as its name and
// its bytes in Base64 (RFC 4648 alphabet, "=" padding) in lines of 64
// characters, each line, the last (shorter or empty) one included, followed
// by a line feed: an empty file is "\n", 48 bytes are 64 characters and
// "\n\n". A plain value owned by its message; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "uilink/messages/XMLMessageBinding.h"

class FileTransfer {
public:
    // Empty name and content.
    FileTransfer() = default;
    // The given name, and the content of the file at location (ReadFromFile).
    FileTransfer(const FileLocation& location, const std::string& fileName);
    // The same, named by the location's last path component (the whole text
    // when it has no "/").
    explicit FileTransfer(const FileLocation& location);

    // Replaces the content with the Base64 lines of the whole file. Throws
    // the file layer's FileIOError kinds (FileNotFoundError, ...); the
    // content is then whatever the reading reached.
    void ReadFromFile(const FileLocation& location);
    // Creates the file, or empties an existing one, and writes the decoded
    // content into it; lines may end in CR, LF or CR LF, and text that is not
    // Base64 is decoded as the Base64 decoder treats it. Throws FileIOError
    // kinds; a file already made stays as far as it was written.
    void WriteToFile(const FileLocation& location) const;

    // About the bytes its elements take in a document.
    uint64_t XMLSizeHint() const { return uint64_t{m_fileName.size()} + m_content.size() + cXMLOverhead; }
    // Tags and indentation of an entry, with room to spare.
    static constexpr uint64_t cXMLOverhead = 128;

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "FileName", self.m_fileName);
        XMLSerialize(archive, "Content", self.m_content);
    }

    std::string m_fileName;  // the last path component, local 8-bit text
    std::string m_content;   // the Base64 lines
};
