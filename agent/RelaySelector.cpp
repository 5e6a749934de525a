/*
 * Holds one selector and one selected entry, each made on first use and never deleted, so
 * references to them stay usable during exit; the relay check accepts everything.
 */
#include "agent/RelaySelector.h"

RelaySelector& RelaySelector::The() {
    static RelaySelector& selector = *new RelaySelector;
    return selector;
}

namespace {

HostSelectorEntry& Selected() {
    static HostSelectorEntry& entry = *new HostSelectorEntry;
    return entry;
}

}  // namespace

const HostSelectorEntry& SelectedHostSelectorEntry() { return Selected(); }

void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry) { Selected() = entry; }

bool IsValidRelay(const FileLocation&, const HostSelectorEntry&) { return true; }
