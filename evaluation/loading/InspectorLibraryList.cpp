#include "evaluation/loading/InspectorLibraryList.h"

#include "foundation/lifetime/ProcessWide.h"

InspectorLibraryList& InspectorLibraryList::The() {
    static ProcessWide<InspectorLibraryList> list;
    return *list;
}

void InspectorLibraryList::Append(void* handle, const Stringy& name, const FileLocation& location) {
    m_entries.Emplace(InspectorLibrary{handle, name, location});
}

const InspectorLibrary& InspectorLibraryList::Get(uint32_t i) const {
    if (i >= Count()) throw NoSuchInspectorLibrary();
    return m_entries[i];
}

void InspectorLibraryList::TruncateTo(uint32_t count) {
    if (count >= Count()) return;
    m_entries.Release(Count() - count);
}
