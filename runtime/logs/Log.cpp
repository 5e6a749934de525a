#include "runtime/logs/Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeOfDay.h"
#include "foundation/time/TimeZone.h"
#include "runtime/logs/ClientLogHooks.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/logs/NeutralizedLogText.h"
#include "runtime/logs/SecretText.h"
#include "runtime/storage/StoragePath.h"

namespace {

constexpr char cLineEnd[] = "\r\n";
constexpr char cEntryIndent[] = "   ";

struct LogState {
    uint32_t daysToKeep = Log::cDefaultDaysToKeep;
    uint32_t maxSize = Log::cDefaultMaxSize;
    LogDate fileDate{1, Month::January, 1970};
    FileWritingPath file;
    // The open file's length: asked once per entry by Open, then moved on by
    // what the entry wrote.
    uint64_t length = 0;
    std::string lastAtLine;  // the last one written into the open file
    bool firstOpen = true;
    // The local time of the entries of one second, read and made text once:
    // "At 14:05:09 -0500 - ". A zone change takes effect on a second's edge.
    int64_t clockSecond = INT64_MIN;
    TimeObject clockTime;
    std::string clockText;
    // Areas every entry reuses, so an entry allocates nothing of its own.
    std::string atLine;
    std::string entry;
};

LogState& State() {
    static ProcessWide<LogState> state;
    return *state;
}

void ReadSettings() {
    OptionsManager& options = OptionsManager::The();
    State().daysToKeep = options.GetLogDays();
    State().maxSize = options.GetLogMaxSize();
}

// The local civil time of now, for an entry's date and (as clockText) its
// "At" line; the zone is asked and the time made text once a second.
const TimeObject& LocalNow() {
    LogState& s = State();
    const Instant now = Instant::Now();
    if (now.WholeSeconds() == s.clockSecond) return s.clockTime;
    s.clockTime = TimeObject(now, TimeZone::Local(now));
    s.clockText = "At ";
    s.clockText += TimeOfDayToText(s.clockTime.time).String();
    s.clockText += ' ';
    s.clockText += TimeZoneToText(s.clockTime.zone).String();
    s.clockText += " - ";
    s.clockSecond = now.WholeSeconds();
    return s.clockTime;
}

LogDate DateOf(const TimeObject& local) { return LogDate(local.date.day, local.date.month, local.date.year); }

// The open file's length from one seek to its end, through the file layer's
// seam. The log reads and writes only at offsets it names, so the
// descriptor's own offset may stay there; the path's Length would take two
// more seeks to put it back, and a status call costs more than all three.
uint64_t LengthOf(const FileWritingPath& file) {
    const off_t end = FileSystemCalls::The().LSeek(file.Descriptor(), 0, SEEK_END);
    if (end < 0) FileWritingPath::ThrowError(errno);
    return static_cast<uint64_t>(end);
}

void Append(std::string& text, const Stringy& piece) { text.append(piece.CString(), piece.GetLength()); }

// "At 14:05:09 -0500 - site (url)" into line: the "At" text of the time,
// then the site's name and URL when the entry has them.
void MakeAtLine(std::string& line, const std::string& atTime, const Stringy& siteName, const Stringy& url) {
    line = atTime;
    Append(line, siteName);
    if (url.IsEmpty()) return;
    line += " (";
    Append(line, url);
    line += ')';
}

// "   text" and the line end.
void AppendEntryLine(std::string& text, const Stringy& entry) {
    text += cEntryIndent;
    Append(text, entry);
    text += cLineEnd;
}

// Writes the bytes at the end of the open file, as its length stands, in one
// positioned write (continued when the system stores less).
void WriteAtEnd(const std::string& bytes) {
    LogState& s = State();
    FileWriter writer(s.file, s.length);
    writer << ConstData(bytes);
    s.length = writer.Position();
}

// Log::Open for the given day (the one the entry's "At" line also tells).
void OpenOn(const LogDate& today) {
    LogState& s = State();
    if (s.firstOpen) {
        ReadSettings();
        Log::CleanUp();
        s.firstOpen = false;
    }
    if (s.file.IsOpen()) {
        s.length = LengthOf(s.file);
        if (today == s.fileDate && s.length < s.maxSize) return;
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
            Log::CleanUp();
        }
    }
    s.file.OpenExistingOrNew(today.PathLocation(), AdviceFileTypes::Log());
    s.length = LengthOf(s.file);
    s.fileDate = today;
    s.lastAtLine.clear();
}

// Log::Write of a text that is loggable already.
void WriteEntry(const char* siteName, const char* url, const Stringy& safeText) {
    OpenOn(DateOf(LocalNow()));
    LogState& s = State();
    // The whole entry goes in one write: the date header into an empty file,
    // the "At" line when it changed, the entry line.
    s.entry.clear();
    if (s.length == 0) {
        Append(s.entry, s.fileDate.PrettyName());
        s.entry += cLineEnd;
        s.entry += cLineEnd;
    }
    MakeAtLine(s.atLine, s.clockText, Log::Loggable(siteName), Log::Loggable(url));
    const bool newAtLine = s.atLine != s.lastAtLine;
    if (newAtLine) {
        s.entry += s.atLine;
        s.entry += cLineEnd;
    }
    AppendEntryLine(s.entry, safeText);
    WriteAtEnd(s.entry);
    if (newAtLine) s.lastAtLine = s.atLine;
}

void WriteEntrySafely(const char* siteName, const char* url, const Stringy& text) {
    try {
        WriteEntry(siteName, url, text);
    } catch (const std::exception&) {
        return;  // the entry is lost, as promised; the next one starts again from Open
    }
    try {
        EMsg::DebugMessage(text.CString());
    } catch (const std::exception&) {
        // The event only copies the entry, which the log already holds.
    }
}

}  // namespace

// ---- LogDate ------------------------------------------------------------------

LogDate::LogDate(uint32_t daysBack) : DateRecord{1, Month::January, 1970} {
    Instant now = Instant::Now();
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

void Log::ResetForTesting() {
    LogState& s = State();
    try {
        s.file.Close();
    } catch (const FileIOError&) {
        // The descriptor is released even when close fails; a fresh state follows either way.
    }
    s.daysToKeep = cDefaultDaysToKeep;
    s.maxSize = cDefaultMaxSize;
    s.fileDate = LogDate(1, Month::January, 1970);
    s.length = 0;
    s.lastAtLine.clear();
    s.firstOpen = true;
    s.clockSecond = INT64_MIN;
}

Stringy Log::Loggable(const char* text) {
    return text && *text ? NeutralizedLogText(ConstData(text)) : Stringy();
}

void Log::MakeEntry(const char* text) { WriteEntrySafely(nullptr, nullptr, Loggable(text)); }

void Log::MakeEntry(const Site& site, const char* text) {
    const ClientLogHooks& hooks = ClientLogHooks::The();
    WriteEntrySafely(hooks.SiteName(site).CString(), hooks.SiteUrl(site).CString(), Loggable(text));
}

void Log::MakeEntry(const MessageLocation& item, const char* text) {
    // The reports of action states are items of their own; logging each of
    // them would drown the log.
    constexpr char cActionStatusPrefix[] = "Status Of Action";
    const ClientLogHooks& hooks = ClientLogHooks::The();
    const LoggedItem described = hooks.DescribeItem(item);
    const char* subject = described.subject.CString();
    if (std::strncmp(subject, cActionStatusPrefix, sizeof cActionStatusPrefix - 1) == 0) return;

    std::string entry = text ? text : "";
    entry += subject;
    entry += " (kestle:";
    entry += MakeAsciiDecimalNumeral64(described.id).String();
    entry += ')';
    Stringy safe = Loggable(entry.c_str());

    if (described.site) {
        WriteEntrySafely(hooks.SiteName(*described.site).CString(), hooks.SiteUrl(*described.site).CString(), safe);
        return;
    }
    try {
        EMsg::DebugMessage(safe.CString());
    } catch (const std::exception&) {
        // An item without a site has only its event; a lost event reports to nobody.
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

void Log::Open() { OpenOn(LogDate(0)); }

void Log::Write(const char* siteName, const char* url, const Stringy& text) {
    WriteEntry(siteName, url, Loggable(text));
}

void Log::Write(const Stringy& text) {
    LogState& s = State();
    s.entry.clear();
    AppendEntryLine(s.entry, text);
    WriteAtEnd(s.entry);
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
            } catch (const FileIOError&) {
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
