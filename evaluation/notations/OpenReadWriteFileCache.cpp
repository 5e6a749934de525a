/*
 * Opens a notation file for reading and writing, clearing its read-only attribute beforehand
 * because the open would otherwise be refused.
 */
#include "evaluation/notations/OpenReadWriteFileCache.h"

#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"

void OpenReadWriteFileCache::OpenPath() {
    FileItem existing;
    if (existing.TryToGet(m_location) && existing.IsReadOnly()) FileUtilities::SetFileReadOnly(m_location, false);
    m_path.OpenExistingOrNew(m_location, AdviceFileTypes::Notation());
}
