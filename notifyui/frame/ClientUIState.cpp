/*
 * Holds the one current state behind a replaceable pointer and keeps its linked members
 * consistent.
 */
#include "notifyui/frame/ClientUIState.h"

#include "foundation/lifetime/ProcessWide.h"

std::unique_ptr<ClientUIState>& ClientUIState::Current() {
    // Never destroyed: the program ends with _exit while its pipe threads
    // still use the queues.
    static ProcessWide<std::unique_ptr<ClientUIState>> current{std::make_unique<ClientUIState>()};
    return *current;
}

ClientUIState& ClientUIState::The() { return *Current(); }

void ClientUIState::RemoveActionAt(size_t index) {
    if (index >= actions.size()) return;
    actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(index));
    // With position 3, removing entry 1 gives 2; removing entry 3 itself leaves 3, now its
    // successor.
    if (index < takeAllPosition) --takeAllPosition;
}

void ClientUIState::DropTranslations() {
    // Scopes go first, as they were built on the files' overrides.
    formatOverrides.clear();
    formatFiles.clear();
}

// References obtained from The() earlier still mean the saved state.
ClientUIStateScope::ClientUIStateScope() : m_saved(std::move(ClientUIState::Current())) {
    ClientUIState::Current() = std::make_unique<ClientUIState>();
}

ClientUIStateScope::~ClientUIStateScope() { ClientUIState::Current() = std::move(m_saved); }
