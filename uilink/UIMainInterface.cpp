#include "uilink/UIMainInterface.h"

#include <memory>

#include "runtime/threads/MilliSecondSleep.h"
#include "runtime/unix/UnixLocal8Bit.h"
#include "uilink/UIConnect.h"

void UIMainInitialize(const FileLocation& program, const FileLocation& cacheDirectory,
                      const FileLocation& sessionDirectory, const NullOr<TimeObject>& remindTime,
                      TimeInterval remindInterval, const char* uiArgument, bool noServiceContext,
                      const FileLocation& /*actionHistoryDirectory*/, const std::string& userHistoryMode,
                      const std::string& techHistoryMode, long userHistoryDays, long techHistoryDays,
                      bool /*secondFlag*/, TrayMode trayMode, BalloonMode balloonMode, bool hasMainDialog,
                      bool allowSnooze, bool alwaysTopmost, bool displaySingleActionSummary, bool useLocale,
                      const std::string& uiEnableMode, const std::string& uiMissingHoldMode) {
    IOManSettings settings;
    settings.program = program;
    settings.cacheDirectory = cacheDirectory;
    settings.sessionDirectory = sessionDirectory;
    settings.remindTime = remindTime;
    settings.remindInterval = remindInterval;
    settings.uiArgument = uiArgument ? uiArgument : "";
    settings.noServiceContext = noServiceContext;
    settings.userHistoryMode = userHistoryMode;
    settings.techHistoryMode = techHistoryMode;
    settings.userHistoryDays = userHistoryDays > 0 ? static_cast<uint64_t>(userHistoryDays) : 0;
    settings.techHistoryDays = techHistoryDays > 0 ? static_cast<uint64_t>(techHistoryDays) : 0;
    settings.trayMode = trayMode;
    settings.balloonMode = balloonMode;
    settings.hasMainDialog = hasMainDialog;
    settings.allowSnooze = allowSnooze;
    settings.alwaysTopmost = alwaysTopmost;
    settings.displaySingleActionSummary = displaySingleActionSummary;
    settings.useLocale = useLocale;
    settings.uiEnableMode = uiEnableMode;
    settings.uiMissingHoldMode = uiMissingHoldMode;
    UIMainInitialize(settings);
}

void UIMainInitialize(const IOManSettings& settings) {
    if (IOMan::The()) return;
    auto manager = std::make_unique<IOMan>(MainToIOManagerQueue(), IOManagerToMainQueue(), CommandQueue(), settings);
    IOMan& started = *manager;
    IOMan::Install(std::move(manager));
    started.StartThread();
}

void TerminateUI() {
    // The kill flag run control set reaches the manager's thread at its
    // next timer; woken, it sees the flag now.
    if (const IOMan* manager = IOMan::The()) manager->Wake();
    for (uint32_t step = 0; step < IOMan::cUITerminateWaitMsec / IOMan::cUITerminateSleepMsec; ++step) {
        const IOMan* manager = IOMan::The();
        if (!manager || manager->Finished()) break;
        MilliSecondSleep(IOMan::cUITerminateSleepMsec);
    }
    std::unique_ptr<IOMan> manager = IOMan::Install(nullptr);
    // A thread that still runs uses its manager (and its channels use the
    // manager's queue and counters), as does a pipe thread the manager's
    // end did not see end: it stays alive for the rest of the process.
    if (manager && (!manager->Finished() || !manager->ChannelThreadsEnded())) (void)manager.release();
}

bool IsPendingCommand() { return CommandQueue().IsPendingMessage(); }

SharedUString<UTF8> LocalToUTF8(const std::string& text) {
    const UStringRef<Local8Bit> local{text.data(), text.data() + text.size(), false};
    return SharedUString<UTF8>(Transcode<UTF8, Local8Bit>(local));
}

bool GetUIUseLocale() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetUseLocale();
}

void SetUIUseLocale(bool useLocale) {
    if (IOMan* manager = IOMan::The()) manager->SetUseLocale(useLocale);
}
