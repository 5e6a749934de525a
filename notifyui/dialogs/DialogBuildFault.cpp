#include "notifyui/dialogs/DialogBuildFault.h"

#include <utility>

#include "foundation/lifetime/ProcessWide.h"

namespace {

// The dialog whose builder must fail; empty: none.
std::string& ForcedFault() {
    static ProcessWide<std::string> name;
    return *name;
}

}  // namespace

void CheckDialogBuildFault(const char* dialogName) {
    if (!ForcedFault().empty() && ForcedFault() == dialogName) throw ForcedDialogBuildFault();
}

DialogBuildFaultScope::DialogBuildFaultScope(std::string dialogName) : m_saved(std::move(ForcedFault())) {
    ForcedFault() = std::move(dialogName);
}

DialogBuildFaultScope::~DialogBuildFaultScope() { ForcedFault() = std::move(m_saved); }
