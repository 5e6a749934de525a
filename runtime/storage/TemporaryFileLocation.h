// Temporary files and names inside the storage tree. A TemporaryFileLocation
// is an empty file made under a fresh random name; its copies share the one
// file, and the last holder to go deletes it. The free functions make fresh
// names in the temporary directory ("__b", a suffix and a counter) and in the
// data directory ("__", a suffix and a counter), clearing whatever is there.
// The name counters are process-wide (atomic); the names are cleared or
// created exclusively before use. The holders of one file stay on one thread.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "runtime/threads/ReferenceCounterPL.h"

class TemporaryFileLocation : public ReferenceCounterPL {
public:
    // Create in the temporary directory of the storage layout, or in the
    // given directory. Throw what Create throws.
    TemporaryFileLocation();
    explicit TemporaryFileLocation(const FileLocation& directory);
    // Both share the other's file.
    TemporaryFileLocation(const TemporaryFileLocation& other) = default;
    // Lets go of the file held so far (deleting it when this was its last
    // holder), then shares the other's.
    TemporaryFileLocation& operator=(const TemporaryFileLocation& other);
    // Deletes the file when this is its last holder. Never throws.
    ~TemporaryFileLocation() override;

    // A fresh "tmp" name with eight random capitals in the directory, made
    // there as an empty file, exclusively; a name that appears in the
    // meantime makes it choose another. Throws the file exceptions of
    // FileWritingPath::OpenNew (a missing directory, say).
    void Create(const FileLocation& directory);
    // Removes the file now, whoever else holds it; swallows the file layer's
    // errors (FileIOError).
    void Delete();

    const FileLocation& Location() const { return m_location; }

private:
    FileLocation m_location;
};

// out becomes "__b", the suffix ("_big" for null) and the next counter value
// in the temporary directory; whatever is there is removed (ForceNonexistence,
// whose exceptions pass, as do those of the storage layout). True.
bool MakeTemporaryFileLocation(FileLocation& out, const char* suffix);
// MakeTemporaryFileLocation with a null suffix, the location cleared once more.
FileLocation LocationForTemporaryFile();
// The temporary directory of the storage layout (the data directory).
FileLocation GetTempDirectory();
// out becomes "__", the suffix (none for null) and the next counter value in
// the data directory; whatever is there is removed. The leading "__" makes
// the name one of the agent's reserved names. Pair it with a FileRemover.
void TemporaryClientDataFileLocation(FileLocation& out, const char* suffix);
