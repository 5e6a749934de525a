#include "actions/downloads/DownloadList.h"

#include "foundation/errors/IndexError.h"
#include "sites/masthead/ConstDataToUint32.h"

const DownloadFileInfo& DownloadList::Checked(uint32_t index) const {
    if (index >= m_files.GetLength()) throw IndexError();
    return m_files[index];
}

const DownloadFileInfo& DownloadList::GetDownloadFileInfo(uint32_t index) const { return Checked(index); }

void DownloadList::SetUtility(uint32_t index) {
    Checked(index);
    m_files[index].m_utility = true;
}

bool DownloadList::AnyRequired(uint32_t start) const {
    for (uint32_t i = start; i < m_files.GetLength(); ++i)
        if (m_files[i].m_required) return true;
    return false;
}

bool DownloadList::SingleDownloadLessThan(uint32_t threshold) const {
    const DownloadFileInfo* required = nullptr;
    for (uint32_t i = 0; i < m_files.GetLength(); ++i) {
        if (!m_files[i].m_required) continue;
        if (required) return false;
        required = &m_files[i];
    }
    if (!required || required->m_size.IsEmpty()) return false;
    return ConstDataToUint32(required->m_size.AsConstData()) < threshold;
}

void DownloadList::Reset() {
    m_files.ReleaseAll();
    m_scanFlag = false;
}
