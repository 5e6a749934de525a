#include "evaluation/content/OpenFileCache.h"

void OpenFileCache::OpenPath() { m_path.OpenExisting(m_location); }

void OpenFileCache::ReOpen() {
    RealClose();
    Open();
}
