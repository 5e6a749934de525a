// InspectorLibraryList: the process-wide list of the modules the agent has
// loaded, each {dynamic-loader handle or null, module name, file}. Entry 0 is
// the agent itself ("HostApplication", no handle), entry 1 the relevance
// engine, the inspector libraries follow. Entries are appended at the end and
// only the newest are removed; nothing here opens or closes a library (the
// loaders do). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

// An index at or past the end of the list.
ZIV_EXCEPTION_CLASS(NoSuchInspectorLibrary, DebuggableException);

struct InspectorLibrary {
    void* handle = nullptr;
    Stringy name;
    FileLocation location;
};

class InspectorLibraryList {
public:
    static constexpr char cHostApplicationName[] = "HostApplication";
    // Entries below this index (the agent and the engine) stay loaded for the
    // process's life; only inspector libraries come and go.
    static constexpr uint32_t cFirstInspectorIndex = 2;

    // The list, built on first use.
    static InspectorLibraryList& The();

    InspectorLibraryList() = default;
    InspectorLibraryList(const InspectorLibraryList&) = delete;
    InspectorLibraryList& operator=(const InspectorLibraryList&) = delete;

    // Appends an entry; throws std::bad_alloc.
    void Append(void* handle, const Stringy& name, const FileLocation& location);
    uint32_t Count() const { return m_entries.GetLength(); }
    // Entry i; NoSuchInspectorLibrary when i >= Count().
    const InspectorLibrary& Get(uint32_t i) const;
    // Drops every entry from index count on (nothing when there are no more);
    // the handles are not closed here.
    void TruncateTo(uint32_t count);

private:
    // Room for the agent and the engine before the array first grows.
    ExtensibleArray<InspectorLibrary, 2> m_entries;
};
