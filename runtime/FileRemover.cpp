#include "runtime/FileRemover.h"

#include "runtime/FileUtilities.h"

FileRemover::~FileRemover() {
    try {
        FileUtilities::ForceNonexistence(m_location);
    } catch (...) {
    }
}
