#include "runtime/logs/Log.h"

#include <cstring>
#include <string>

#include "evaluation/MessageLocation.h"
#include "evaluation/MessageReference.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeOfDay.h"
#include "foundation/time/TimeZone.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/logs/SecretText.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

constexpr char cLineEnd[] = "\r\n";
constexpr char cEntryIndent[] = "   ";

struct LogState {
    uint32_t daysToKeep = Log::cDefaultDaysToKeep;
    uint32_t maxSize = Log::cDefaultMaxSize;
    LogDate fileDate{1, Month::January, 1970};
    FileWritingPath file;
    Stringy lastAtLine;
    bool firstOpen = true;
};

LogState& State() {
    static LogState state;
    return state;
}

Instant (*s_clock)() = nullptr;

void ReadSettings() {
    OptionsManager& options = OptionsManager::The();
    State().daysToKeep = options.GetLogDays();
    State().maxSize = options.GetLogMaxSize();
}

// "At 14:05:09 -0500 - site (url)": the local time of now, then the site's
// name and URL when the entry has them.
Stringy AtLine(const Stringy& siteName, const Stringy& url) {
    Instant now = Log::Now();
    TimeObject local(now, TimeZone::Local(now));
    std::string line = "At ";
    line += TimeOfDayToText(local.time).String();
    line += ' ';
    line += TimeZoneToText(local.zone).String();
    line += " - ";
    line += siteName.CString();
    if (!url.IsEmpty()) {
        line += " (";
        line += url.CString();
        line += ')';
    }
    return Stringy(ConstData(line));
}

void WriteEntrySafely(const char* siteName, const char* url, const Stringy& text) {
    try {
        Log::Write(siteName, url, text);
    } catch (...) {
        return;
    }
    try {
        EMsg::DebugMessage(text.CString());
    } catch (...) {
    }
}

}  // namespace

// ---- LogDate ------------------------------------------------------------------

LogDate::LogDate(uint32_t daysBack) : DateRecord{1, Month::January, 1970} {
    Instant now = Log::Now();
    static_cast<DateRecord&>(*this) = TimeObject(now, TimeZone::Local(now)).date;
    *this -= daysBack;
}

Stringy LogDate::PrettyName() const {
    std::string name = MakeString(FullNameOfMonth(month));
    name += ' ';
    name += MakeAsciiDecimalNumeral(day).String();
    name += ", ";
    name += MakeAsciiDecimalNumeral(year).String();
    return Stringy(ConstData(name));
}

FileLocation LogDate::PathLocation() const { return StoragePath::GetLogFileLocation(*this); }

FileLocation LogDate::BackupPathLocation() const { return StoragePath::GetBackupLogFileLocation(*this); }

bool LogDate::ConvertFileLocationToLogDate(const FileLocation& file, LogDate& date) {
    constexpr uint32_t cFirstYear = 1970;
    constexpr uint32_t cYearLimit = 9999;
    constexpr uint32_t cLastDay = 31;
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    StoragePath::GetDateFromNameInFileLocation(file, year, month, day);
    if (year <= cFirstYear || year >= cYearLimit) return false;
    if (month < 1 || month > 12 || day < 1 || day > cLastDay) return false;
    date = LogDate(static_cast<uint8_t>(day), static_cast<Month>(month), year);
    return true;
}

bool operator==(const LogDate& a, const LogDate& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

// ---- Log ------------------------------------------------------------------------

Instant Log::Now() { return s_clock ? s_clock() : Instant::Now(); }

void Log::SetClockForTesting(Instant (*now)()) { s_clock = now; }

void Log::ResetForTesting() {
    LogState& s = State();
    try {
        s.file.Close();
    } catch (...) {
    }
    s.daysToKeep = cDefaultDaysToKeep;
    s.maxSize = cDefaultMaxSize;
    s.fileDate = LogDate(1, Month::January, 1970);
    s.lastAtLine = Stringy();
    s.firstOpen = true;
}

Stringy Log::Loggable(const char* text) {
    Stringy safe = RedactUrlCredentials(ConstData(text));
    safe.Replace('\r', ' ');
    safe.Replace('\n', ' ');
    return safe;
}

void Log::MakeEntry(const char* text) { WriteEntrySafely(nullptr, nullptr, Loggable(text)); }

void Log::MakeEntry(const Site& site, const char* text) {
    WriteEntrySafely(site.Name().CString(), site.SiteLocatorDecoded().CString(), Loggable(text));
}

void Log::MakeEntry(const MessageLocation& item, const char* text) {
    // The reports of action states are items of their own; logging each of
    // them would drown the log.
    constexpr char cActionStatusPrefix[] = "Status Of Action";
    MessageReference message(item);
    const char* subject = message->Subject();
    if (subject && std::strncmp(subject, cActionStatusPrefix, sizeof cActionStatusPrefix - 1) == 0) return;

    std::string entry = text ? text : "";
    if (subject) entry += subject;
    entry += " (kestle:";
    entry += MakeAsciiDecimalNumeral64(item.Id()).String();
    entry += ')';
    Stringy safe = Loggable(entry.c_str());

    const Site* site = item.GetSite();
    if (site) {
        WriteEntrySafely(site->Name().CString(), site->SiteLocatorDecoded().CString(), safe);
        return;
    }
    try {
        EMsg::DebugMessage(safe.CString());
    } catch (...) {
    }
}

void Log::ClientShutdown(const char* reason) {
    std::string entry = "Client shutdown (";
    entry += reason ? reason : "";
    entry += ')';
    MakeEntry(entry.c_str());
    OptionsManager::The().SetShutdownReason(reason);
}

void Log::Close() { State().file.Close(); }

void Log::Open() {
    LogState& s = State();
    if (s.firstOpen) {
        ReadSettings();
        CleanUp();
        s.firstOpen = false;
    }
    LogDate today(0);
    if (s.file.IsOpen()) {
        if (today == s.fileDate && s.file.Length() < s.maxSize) return;
        s.file.Close();
        if (today == s.fileDate) {
            // The size limit: a day keeps the current file and one backup.
            FileLocation current = s.fileDate.PathLocation();
            FileLocation backup = s.fileDate.BackupPathLocation();
            FileItem backupItem;
            if (backupItem.TryToGet(backup)) {
                FileUtilities::ForceNonexistence(current);
            } else {
                FileUtilities::ForceNonexistence(backup);
                FileUtilities::ForceMoveFile(current, backup);
            }
        } else {
            ReadSettings();
            CleanUp();
        }
    }
    s.file.OpenExistingOrNew(today.PathLocation(), AdviceFileTypes::Log());
    s.fileDate = today;
    s.lastAtLine = "";
}

void Log::Write(const char* siteName, const char* url, const Stringy& text) {
    Open();
    LogState& s = State();
    uint64_t length = s.file.Length();
    FileWriter writer(s.file, length);
    if (length == 0) {
        writer << s.fileDate.PrettyName().AsConstData() << ConstData(cLineEnd) << ConstData(cLineEnd);
    }
    Stringy atLine = AtLine(Loggable(siteName), Loggable(url));
    if (atLine != s.lastAtLine) {
        writer << atLine.AsConstData() << ConstData(cLineEnd);
        s.lastAtLine = atLine;
    }
    Write(Loggable(text));
}

void Log::Write(const Stringy& text) {
    LogState& s = State();
    FileWriter writer(s.file, s.file.Length());
    writer << ConstData(cEntryIndent) << text.AsConstData() << ConstData(cLineEnd);
}

void Log::CleanUp() {
    LogState& s = State();
    uint32_t today = LogDate(0).AbsoluteDay();
    uint32_t cutoff = today > s.daysToKeep ? today - s.daysToKeep : 0;
    const FileLocation& directory = StoragePath::GetLogLocation();
    for (FileType type : {AdviceFileTypes::Log(), AdviceFileTypes::BackLog()}) {
        for (TypedFileLoop loop(directory, type); loop.Unfinished(); ++loop) {
            try {
                if (!loop.Item().IsFile()) continue;
                LogDate date(1, Month::January, 1970);
                if (!LogDate::ConvertFileLocationToLogDate(loop.Current(), date)) continue;
                if (date.AbsoluteDay() < cutoff) FileUtilities::DeleteFile(loop.Current());
            } catch (...) {
                // One file that cannot be judged or removed keeps the others going.
            }
        }
    }
}

// ---- LogMessage -----------------------------------------------------------------

void LogMessage::SiteUnsubscribe(const Site& site) {
    Log::MakeEntry(site, "Unsubscribed from KesSite and delete kestles.");
}

void LogMessage::SuccessfullDownload(const Site& site, const char* url, const FileLocation& file) {
    std::string entry = std::string("Download '") + (url ? url : "") + "' as '" + file.Name() + "'";
    Log::MakeEntry(site, entry.c_str());
}

void LogMessage::UnsuccessfullDownload(const Site& site, const char* url, const FileLocation& file) {
    std::string entry = std::string("Failed downloading '") + (url ? url : "") + "' as '" + file.Name() + "'";
    Log::MakeEntry(site, entry.c_str());
}

void LogMessage::LocationUserRead(const MessageLocation& item, bool read) {
    Log::MakeEntry(item, read ? "Read - " : "UnRead - ");
}

void LogMessage::LocationDelete(const MessageLocation& item, bool deleted) {
    Log::MakeEntry(item, deleted ? "Deleted - " : "Restored - ");
}

void LogMessage::LocationRelevant(const MessageLocation& item, bool relevant, bool fixed, RelevanceLogReason reason) {
    const char* text = nullptr;
    if (relevant) {
        if (reason <= 2) text = "Relevant - ";
        if (reason == cMonitored) text = "Start monitoring action - ";
    } else {
        if (reason == cEvaluated) text = fixed ? "Fixed - " : "Not Relevant - ";
        if (reason == cUnsubscribed) text = "Deleted - ";
        if (reason == cMonitored) text = "End monitoring action - ";
    }
    if (text) Log::MakeEntry(item, text);
}
