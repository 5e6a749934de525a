// The restart-pending record over the global option "BootTime".
#include "runtime/unix/RestartPending.h"

#include <cstring>
#include <ctime>

#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/Stringy.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/unix/UnixUserAccounting.h"

namespace UnixPlatform {

namespace {

// ctime_r writes at most 26 bytes: 24 characters, "\n" and the NUL.
constexpr size_t cCtimeBufferSize = 26;

BootTimeSource& CurrentSource() {
    static ProcessWide<BootTimeSource> source{&BootSecondsSince1970};
    return *source;
}

// The first 24 characters of the boot time's ctime text; false (out empty)
// for an unknown boot time or one the C library cannot render.
bool BootTimeText(char (&out)[cBootTimeTextLength + 1]) {
    out[0] = '\0';
    const int64_t seconds = CurrentSource()();
    if (seconds == 0) return false;
    const time_t bootTime = static_cast<time_t>(seconds);
    char text[cCtimeBufferSize];
    if (!ctime_r(&bootTime, text)) return false;
    std::memcpy(out, text, cBootTimeTextLength);
    out[cBootTimeTextLength] = '\0';
    return true;
}

}  // namespace

int64_t CurrentBootSeconds() { return CurrentSource()(); }

bool IsAnyRestartPending() {
    char current[cBootTimeTextLength + 1];
    if (!BootTimeText(current)) return false;
    Stringy stored;
    if (!OptionsManager::The().GetBootTime(stored)) return false;
    return std::strncmp(current, stored.CString(), cBootTimeTextLength) == 0;
}

bool IsRestartPending(ConstData) { return IsAnyRestartPending(); }

void SetGlobalRestartPending() {
    char current[cBootTimeTextLength + 1];
    BootTimeText(current);
    OptionsManager::The().SetBootTime(current);
}

void SetRestartPending(ConstData) { SetGlobalRestartPending(); }

BootTimeSourceOverride::BootTimeSourceOverride(BootTimeSource source) : m_saved(CurrentSource()) {
    CurrentSource() = source;
}

BootTimeSourceOverride::~BootTimeSourceOverride() { CurrentSource() = m_saved; }

}  // namespace UnixPlatform
