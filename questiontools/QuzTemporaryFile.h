// QuzTemporaryFile: one of xQuz's intermediate files (the question area
// saved for evaluation, the answers read back), made by mkostemp as a new
// file of mode 0600 named "quz" and six random characters in the temporary
// folder: $TMPDIR when it is set and not empty, else /tmp. Since the name is
// chosen and the file created in one exclusive step, nothing another user
// placed in a shared temporary folder is ever opened, truncated or followed.
// The file is removed when the object goes. Owned by one scope; main thread.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileDescriptor.h"

class QuzTemporaryFile {
public:
    // Makes the file; Made() tells whether that worked (a missing or
    // unwritable folder, no room for a name). Never throws.
    QuzTemporaryFile();
    // Closes the descriptor and deletes the file; a failure to delete is
    // ignored (nothing is left to do about it).
    ~QuzTemporaryFile();
    QuzTemporaryFile(const QuzTemporaryFile&) = delete;
    QuzTemporaryFile& operator=(const QuzTemporaryFile&) = delete;

    bool Made() const { return m_descriptor.IsOpen(); }
    const FileLocation& Location() const { return m_location; }
    // Open for reading and writing, close-on-exec; -1 when not made.
    int Descriptor() const { return m_descriptor.Get(); }

    // The folder the files are made in.
    static const char* Folder();

private:
    FileLocation m_location;
    FileDescriptor m_descriptor;
};
