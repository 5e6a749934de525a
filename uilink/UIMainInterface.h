// The main thread's start and end of the UI link: UIMainInitialize creates
// the one I/O manager with the UI settings and starts its thread;
// TerminateUI waits for the thread at shutdown and destroys the manager.
// Also the text conversion of record texts into protocol messages and the
// command queue's test. Main thread, except LocalToUTF8 (any thread).
#pragma once

#include <string>

#include "foundation/containers/NullOr.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/text/SharedUString.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"
#include "uilink/IOMan.h"
#include "uilink/messages/UIDisplayModes.h"

// Creates the I/O manager with the process-wide queues and the settings and
// starts its thread, when there is no manager yet; a second call does
// nothing. The action-history directory and secondFlag are not used;
// negative history days count as 0.
void UIMainInitialize(const FileLocation& program, const FileLocation& cacheDirectory,
                      const FileLocation& sessionDirectory, const NullOr<TimeObject>& remindTime,
                      TimeInterval remindInterval, const char* uiArgument, bool noServiceContext,
                      const FileLocation& actionHistoryDirectory, const std::string& userHistoryMode,
                      const std::string& techHistoryMode, long userHistoryDays, long techHistoryDays,
                      bool secondFlag, TrayMode trayMode, BalloonMode balloonMode, bool hasMainDialog,
                      bool allowSnooze, bool alwaysTopmost, bool displaySingleActionSummary, bool useLocale,
                      const std::string& uiEnableMode, const std::string& uiMissingHoldMode);
void UIMainInitialize(const IOManSettings& settings);

// Waits (at most IOMan::cUITerminateWaitMsec, in steps of
// IOMan::cUITerminateSleepMsec) until there is no manager or its thread
// finished; then destroys it. A thread still running after the wait keeps
// its manager: it is left alive (never destroyed), only no longer the
// process-wide one; so is a manager a pipe thread of one of its channels
// (also of one it removed) still holds. The stop request before this call
// ends the thread.
void TerminateUI();

// Whether the command queue holds a record.
bool IsPendingCommand();

// A local 8-bit text as UTF-8. Throws the locale's conversion errors.
SharedUString<UTF8> LocalToUTF8(const std::string& text);
