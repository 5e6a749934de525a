#include "agent/relay/RelaySelector.h"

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

// SKELETON: placeholders until relay selection is built.
void RelaySelector::Initialize(const URL&, const FileLocation&, bool) {}

bool RelaySelector::DoWork(bool& finished, ClientMeasureLogger&) {
    finished = false;
    return false;
}

void RelaySelector::Uninitialize() {}
