#include "runtime/storage/FileRemover.h"

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileUtilities.h"

FileRemover::~FileRemover() {
    try {
        FileUtilities::ForceNonexistence(m_location);
    } catch (const FileIOError&) {
        // A destructor cannot report; at worst the file stays behind.
    }
}
