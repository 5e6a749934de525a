#include "sites/SiteMapHolder.h"

#include <cstring>

namespace {

SiteMap* gList = nullptr;

}  // namespace

SiteMap::SiteMap(const FileLocation& directory, const Stringy& name, const URL& locator)
    : m_directory(directory), m_name(name), m_locator(locator.TextWithFragment()) {}

const SiteMap* SiteMapHolder::SearchForSiteLocator(const URL& locator) {
    if (locator.IsEmpty()) return nullptr;
    for (const SiteMap* record = gList; record; record = record->m_next) {
        if (!record->m_locator.IsEmpty() && record->m_locator == locator) return record;
    }
    return nullptr;
}

const SiteMap* SiteMapHolder::SearchForSiteName(const Stringy& name) {
    for (const SiteMap* record = gList; record; record = record->m_next) {
        if (record->m_name.CompareNoCase(name) == 0) return record;
    }
    return nullptr;
}

void SiteMapHolder::AddSiteMapToList(SiteMap* record) {
    SiteMap** link = &gList;
    while (*link && std::strcmp((*link)->m_name.CString(), record->m_name.CString()) <= 0) link = &(*link)->m_next;
    record->m_next = *link;
    *link = record;
}

void SiteMapHolder::ReleaseAll() {
    while (gList) {
        SiteMap* next = gList->m_next;
        delete gList;
        gList = next;
    }
}
