#include "runtime/storage/FileRemover.h"

#include "runtime/files/FileUtilities.h"

FileRemover::~FileRemover() {
    try {
        FileUtilities::ForceNonexistence(m_location);
    } catch (...) {
    }
}
