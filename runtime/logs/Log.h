// The client log: the agent's human-readable diary, one file per local day
// ("YYYYMMDD.log" in the Logs directory of "__Global") with a backup
// ("YYYYMMDD.bkg") once the day's file passes its size limit, and files older
// than the days to keep removed. Every entry is also written to the
// event-message file as a debug event. Log has class-wide state only; it
// belongs to the main thread and takes no lock (the UDP listener's lines
// reach it through the main thread).
//
// A day file, CR LF line ends:
//   January 5, 2024              date header, when the file was empty
//                                empty line
//   At 14:05:09 -0500 - site (url)   when it differs from the last one
//      entry text                three blanks, then the text
//
// Sites and content items sit above the log: what an entry says of them
// (name, URL, subject, id) comes through ClientLogHooks.
//
// Texts come partly from relays (site names, URLs, item subjects): every CR
// and LF in them is written as a blank, so no text can begin a line of its
// own, and the user information of a URL ("user:password@") is written as
// "***".
#pragma once

#include <cstdint>

#include "foundation/time/DateRecord.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/strings/Stringy.h"

class Site;
class MessageLocation;

// A local calendar date of the log: {day, month, year}.
class LogDate : public DateRecord {
public:
    // The local date of now (Instant::Now) moved back by daysBack days.
    explicit LogDate(uint32_t daysBack);
    LogDate(uint8_t day, Month month, uint32_t year) : DateRecord{day, month, year} {}

    // "January 5, 2024": the English month name (empty outside 1 to 12), a
    // blank, the day without zero fill, ", " and the year.
    Stringy PrettyName() const;
    // The day's log file and its backup.
    FileLocation PathLocation() const;
    FileLocation BackupPathLocation() const;

    // The date a log or backup file name stands for; true and date set only
    // when 1970 < year < 9999, 1 <= month <= 12 and 1 <= day <= 31.
    static bool ConvertFileLocationToLogDate(const FileLocation& file, LogDate& date);
};

bool operator==(const LogDate& a, const LogDate& b);

class Log {
public:
    Log() = delete;

    static constexpr uint32_t cDefaultDaysToKeep = 10;
    static constexpr uint32_t cDefaultMaxSize = 524288;

    // Each writes one entry and copies its text to the event-message file as
    // a debug event. They never throw: a failed log write loses the entry
    // (and skips the event) and the next entry starts again from Open.
    // A plain entry: no site, no URL.
    static void MakeEntry(const char* text);
    // An entry under the site's name and its decoded URL.
    static void MakeEntry(const Site& site, const char* text);
    // An entry about a content item: text, its subject, " (kestle:", its id
    // and ")", under the item's site; an item whose subject begins "Status Of
    // Action" writes nothing at all, and one without a known site writes only
    // the event.
    static void MakeEntry(const MessageLocation& item, const char* text);

    // The plain entry "Client shutdown (" reason ")", then the reason stored
    // as the last shutdown reason; a failure to store it passes on.
    static void ClientShutdown(const char* reason);
    // Closes the day's file when it is open.
    static void Close();

    // The steps of an entry, for the entry functions; each throws the file
    // layer's exceptions. Open makes the right day file the open one (first
    // call: read the settings and clean up; a new day: the same; the size
    // limit reached: rotate into the backup) and asks the open file's length,
    // once. Write opens, then writes the date header into an empty file, the
    // "At" line when it changed and the entry in one write at that length:
    // an entry costs one length query and one write. Write(text) writes the
    // entry line alone at the end of the open file as Open last measured it
    // (moved on by what the log wrote since).
    static void Open();
    static void Write(const char* siteName, const char* url, const Stringy& text);
    static void Write(const Stringy& text);
    // Deletes the log and backup files dated before today less the days to
    // keep; a failure on one file goes on with the next, names that give no
    // valid date are left alone.
    static void CleanUp();

    // A text as the log writes it: CR and LF become blanks and URL user
    // information becomes "***". For every text taken from outside that goes
    // into the log or the event-message file.
    static Stringy Loggable(const char* text);

    // Closes the file and forgets the state: the log of a fresh process.
    static void ResetForTesting();
};

// Why an item's relevance is logged: 0 an evaluation result, 1 its site was
// unsubscribed, 3 the item's action is monitored.
using RelevanceLogReason = uint32_t;

// The fixed wordings of the client log. Never throw (as MakeEntry).
class LogMessage {
public:
    LogMessage() = delete;

    static constexpr RelevanceLogReason cEvaluated = 0;
    static constexpr RelevanceLogReason cUnsubscribed = 1;
    static constexpr RelevanceLogReason cMonitored = 3;

    // "Unsubscribed from KesSite and delete kestles."
    static void SiteUnsubscribe(const Site& site);
    // "Download '" url "' as '" the file's name "'".
    static void SuccessfullDownload(const Site& site, const char* url, const FileLocation& file);
    // "Failed downloading '" url "' as '" the file's name "'".
    static void UnsuccessfullDownload(const Site& site, const char* url, const FileLocation& file);
    // "Read - " or "UnRead - ", before the item's subject.
    static void LocationUserRead(const MessageLocation& item, bool read);
    // "Deleted - " or "Restored - ".
    static void LocationDelete(const MessageLocation& item, bool deleted);
    // Relevant: "Relevant - " (reasons 0 to 2), "Start monitoring action - "
    // (3). Not relevant: "Fixed - " (0, fixed) or "Not Relevant - " (0),
    // "Deleted - " (1), "End monitoring action - " (3). Other reasons write
    // nothing.
    static void LocationRelevant(const MessageLocation& item, bool relevant, bool fixed, RelevanceLogReason reason);
};
