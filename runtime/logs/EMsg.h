// EMsg: the event-message file, an optional trace of the agent's events for
// an administrator. One static function per event, each with a fixed detail
// level; a line is written only while the configured detail is at least
// that level, a file is named and the file is below its size limit. Each
// line is "%s: %s\n": the local date and time in the mail-header form
// ("Thu, 05 Mar 2009 13:59:36 -0500"), ": ", the event text, LF. Lines are
// only appended, each with one open, one write and one close, so lines from
// different threads never mix. Nothing here reports a failure: a missing or
// unwritable file, a full file and a detail of 0 all write nothing.
//
// The settings are read (SetLogDetail) and changed by the main thread only;
// events may be written from any thread. In a directory that other users
// may write, the file is never opened through a symbolic link.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/Stringy.h"

class URL;

class EMsg {
public:
    EMsg() = delete;

    // The state at start: off, 512 MiB, no file.
    static constexpr uint32_t cDefaultMaxSize = 536870912;
    // Events of this detail and above carry the UDP listener's trace.
    static constexpr uint32_t cUDPMessageLevel = 10;

    // Settings: see EMsg.cpp, which reads them in one place.
    // Reads _ZIVClient_EMsg_Detail; when that read fails or gives 0, stops
    // (the size limit and the file name stay as they were). Otherwise reads
    // _ZIVClient_EMsg_MaxSize and _ZIVClient_EMsg_File; a file name that is
    // present, fits the 1024-byte buffer and differs replaces the current one.
    static void SetLogDetail();
    static uint32_t GetLogDetail();
    // The detail is at least 10.
    static bool GetUDPMessagesEnabled();

    // Fixed texts.
    static void Starting();                   // 1 "Starting client version 7.1.8.13"
    static void MinimumSystemRequirements();  // 1
    static void HasRequiredPermissions();     // 1
    static void MissingEngine();              // 1
    static void IncompatibleEngine();         // 1
    static void StorageCreationError();       // 1 "Cannot create local working directory."
    static void SetStateRunning();            // 3 "Running"
    static void Pausing();                    // 3
    static void Resuming();                   // 3
    static void Unregistered();               // 5 "Running Unregistered"
    static void EvaluationResumeNoSite();     // 20
    static void EvaluationResumeNoFile();     // 20
    static void ResetResumeState();           // 20
    static void ConnectionEvent();            // 100

    // The function's own name as the text.
    static void FailedToLoadActionSite();         // 1
    static void UnexpectedEvaluationException();  // 1
    static void DiskFullError();                  // 1
    static void FilePermissionError();            // 1
    static void UnexpectedError();                // 1
    static void MissingRegistrationUrl();         // 1
    static void MastheadLoadFailure();            // 2
    static void MastheadIncompatible();           // 2
    static void MastheadBadAssert();              // 2
    static void MastheadInvalidSignature();       // 2
    static void MastheadNotRelevant();            // 2
    static void FormatError();                    // 2
    static void FileIOError();                    // 2
    static void ReplaceMastheadFailed();          // 2
    static void RegistrationFailed();             // 5

    // A name, " (", one argument and ")". Site events write the site name
    // (empty when the site has none), never the URL.
    static void ErrorLoadingInspector(const char* libraryName);  // 1
    static void IncompatibleInspector(const char* libraryName);  // 1 "IncompatibleInspector. (...)"
    static void MessageLoadSiteFailed(const Stringy& siteName, const URL& siteUrl);  // 2
    static void FailedToLoadSite(const Stringy& siteName, const URL& siteUrl);       // 2
    static void MastheadNotRelevant(const Stringy& siteName, const URL& siteUrl);    // 2
    static void GatheringFromSite(const Stringy& siteName);                          // 9
    static void MastheadInvalidSignature(const char* text);                          // 2
    static void PostReportError(const char* text);                                   // 5
    static void DebugMessage(const char* text);                                      // 10
    static void UDPMessage(const char* text);                                        // 10
    static void VerboseMessage(const char* text);                                    // 1000
    // "Relay Selection: " as the name: two blanks before the parenthesis.
    static void RelaySelect(const char* text);  // 4
    // a as the name; nothing unless both are given.
    static void EvaluationFileTime(const char* a, const char* b);  // 2000

    // Built texts.
    static void RelaySelect(const char* a, const char* b);                  // 4
    static void DebugMessage(const char* a, const char* b);                 // 10
    static void DebugMessage(const char* text, const FileLocation& file);   // 10, the full path
    static void SiteSynchronization(const char* a, const char* b);          // 3
    static void DownloadSuccess(const char* a, const char* b);              // 3
    static void DownloadError(const char* a, const char* b);                // 3
    static void NewCommandUsed(uint32_t command, uint32_t argument1, uint32_t argument2);  // 10
    static void ActionDebugMessage(uint64_t actionId, const char* text);    // 10
    // The plain version while the many-part version equals the empty one,
    // else the many-part version's text.
    static void NewActionSiteVersion(uint32_t version, ConstManyVersionRef manyVersion);  // 10
    // Absent or empty site and file texts read "<no site>" and "<no file>".
    static void EvaluationSuspend(const char* site, const char* file, uint32_t offset);  // 20
    static void EvaluationResumeSkipSite(const char* site);                               // 20
    static void EvaluationResumeSkipFile(const char* file);                               // 20
    static void EvaluationResumeAtSite(const char* site);                                 // 20
    static void EvaluationResumeAtFile(const char* file);                                 // 20
    static void EvaluationResumeSiteNotMarked(const char* site);                          // 20
    static void EvaluationResumeAtOffset(uint32_t offset);                                // 20
    static void EvaluationUnSideLinedFile(const FileLocation& file);  // 5, the last path part
    static void EvaluationSideLinedFile(const FileLocation& file);    // 5, the full path

    // For tests: the state of a fresh process with the given detail, size
    // limit and file name. The lines are dated by Instant::Now.
    static void ConfigureForTesting(uint32_t detail, uint32_t maxSize, const char* fileName);

private:
    // Writes one line of the level, or nothing (the rules above).
    static void Write(uint32_t level, ConstData text);
    // The detail admits the level: test it before building a text.
    static bool IsOn(uint32_t level);
};

// The relay selector's trace: one process-wide receiver, made on first use,
// that collects one trace line between Start and ReceiveEnd in a 1024-byte
// buffer (bytes beyond it are dropped) and writes it as the verbose event
// "RelaySelectLog: " and the line. Used by one thread at a time.
class EMsgHostSelectorReceiver : public DataReceiver {
public:
    static constexpr uint32_t cBufferSize = 1024;

    using DataReceiver::Receive;
    // Empties the buffer.
    void Start() override;
    // Appends what fits.
    void Receive(ConstData data) override;
    // Writes the buffered line, when there is one, and empties the buffer.
    void ReceiveEnd() override;

private:
    byte m_buffer[cBufferSize];
    uint32_t m_length = 0;
};

DataReceiver& HostSelectorLogDestination();
