// Small services of the UI link used throughout the agent: the three
// process-wide record queues between the main thread and the I/O manager
// thread with the main thread's side of them (WriteToIOMan, ReadFromIOMan,
// ReadCommand). Each queue locks itself. The UI's use-locale flag. And
// UIConnect, the notifications through which the content index and the
// sites tell the user-interface side about changes (main thread only);
// several of them have nothing to do on this platform.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/strings/Stringy.h"
#include "runtime/control/ControlCommand.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "uilink/UIData.h"
#include "uilink/UIDataQueue.h"

class MessageFile;
class MessageLocation;
class Site;

// The records the main thread posts for the I/O manager.
UIDataQueue& MainToIOManagerQueue();
// Answers and session events of the I/O manager for the main thread.
UIDataQueue& IOManagerToMainQueue();
// Commands and log lines of the UDP listener for run control.
UIDataQueue& CommandQueue();

// Appends the record to the main-to-I/O-manager queue, which takes
// ownership; works whether or not the I/O manager runs yet.
void WriteToIOMan(std::unique_ptr<UIData> record);

// Main thread: moves every record of the I/O-manager-to-main queue, in
// order, behind what records already holds; the caller owns them then.
void ReadFromIOMan(std::deque<std::unique_ptr<UIData>>& records);

// Whether the notification program uses the locale: the I/O manager's flag,
// false without one; setting it without one does nothing. Any thread; the
// action manager turns it off once the program reported a font or
// transcoding failure.
bool GetUIUseLocale();
void SetUIUseLocale(bool useLocale);

// Main thread: takes records from the command queue until a command
// (UICommandData), copies it into command and returns true; false when the
// queue runs empty. A log record met on the way (UILogData) is written to the
// event-message file when its debug flag is set, else to the client log;
// other records are dropped. A failure while handling one record is
// swallowed and the next record is taken.
bool ReadCommand(ControlCommand& command);

class UIConnect {
public:
    // Sets the item's UserNotify flag when it is clear, then tells the action
    // manager that the item's relevance changed.
    static void LocationRelevant(const MessageLocation& item, bool relevant);
    // The index handles [first, end) went: forwarded to the action manager.
    static void RemoveAdviceIndices(int first, int end);
    // The number of sites in the process-wide site list, and the site at a
    // position of it (0 the first; null when n is not below the count).
    static unsigned long GetSiteCount();
    static Site* GetSite(unsigned long n);
    // Nothing to do on this platform.
    static void MessageFileClosing(MessageFile&) {}
    static void LocationDelete(const MessageLocation&, bool, bool) {}
    static void LocationChanged(const MessageLocation&) {}
    static void SiteDataChanged() {}
    static void MessageSiteStatus() {}
    static void ResetImportantCount() {}
    static void NewSite(const Site&) {}
    static void ProgressDownloadMessage(const char*) {}
    // The gather progress display and the site refresh: no display on this
    // platform. Transfers are handed ProgressSetRangeOnce as their progress
    // callback (true: go on) and ProgressGetStopped as their stop test,
    // which a stop request of run control ends.
    static void ProgressSetSiteMessage(const Site&, uint32_t, uint32_t) {}
    static void ProgressSetRange(unsigned long) {}
    static bool ProgressSetRangeOnce(unsigned long) { return true; }
    static void ProgressClearRange() {}
    static bool ProgressActive() { return false; }
    static bool ProgressSetAmount(unsigned long) { return true; }
    static bool ProgressGetStopped();
    static void ProgressSyncSite() {}
    static void UpdateSite(const Site&) {}
    // Where users of this agent find help; nothing in the agent asks.
    static Stringy GetTechSupportSite();
    static Stringy GetTechSupportReplyTo();

    // The agent's one pseudo-random generator, the minimal standard one
    // (x' = 16807 x mod 2^31 - 1, Schrage's method): 1 .. 2^31 - 2, never 0.
    // Seeded on the first call in the process from the site asked with and
    // the clock (GetSomeBits). Main thread only (no lock).
    static uint32_t GetRandomNumber(const Site& site);
    // Seeds the generator: the seed is reduced modulo 2^31 - 1 and 0 becomes
    // 1, since the generator stays at 0 for ever from 0.
    static void SeedRandomNumbers(uint32_t seed);
    // For tests: the next GetRandomNumber seeds itself again.
    static void ResetRandomNumbers();
};

// The seed material of the generator: the low 12 bits of the site's
// processing time in microseconds plus the microseconds of the clock (low 16
// bits) shifted left by 12, all shifted left by 3, plus the low 3 bits of
// the site's count of finished evaluations.
uint32_t GetSomeBits(const Site& site);
