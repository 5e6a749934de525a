#include "reporting/uploads/UploadManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/streams/URLEncoder.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/strings/StringPL.h"
#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadResult.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/messages/ReplaceRequestHeaderHandler.h"

namespace {

// The worker waits this long while it has no relay to send to.
constexpr uint32_t cNoRelayWait = 1000;
// Bounds of a scan's wait, which grows with the scan's duration (a large
// buffer is not rescanned busily).
constexpr uint32_t cScanWaitFactor = 100;
constexpr uint32_t cShortestScanWait = 1000;
constexpr uint32_t cLongestScanWait = 100000;
// Bounds of the wait after a piece.
constexpr uint32_t cShortestPieceWait = 100;
constexpr uint32_t cLongestPieceWait = 100000;
// Bounds of the work and post back-offs, which double with every failure.
constexpr uint32_t cShortestBackOff = 1000;
constexpr uint32_t cLongestBackOff = 30000;
// The copy into the chunk file goes in blocks of this size, with a look at
// the stop and pause requests before each.
constexpr uint32_t cCopyBlockSize = 1024;
// The result header's value is kept up to 1022 characters (and its NUL).
constexpr int cResultHeaderBufferSize = 1023;
constexpr char cResultHeaderName[] = "x-ziv-upload-result:";
constexpr char cShaFieldName[] = "sha1";
// A response body shorter than this is the relay's own error text.
constexpr uint64_t cResponseTextLimit = 512;
// The most bytes of an answer's body that reach the disk: the answer is its
// result header, and of the body only a text shorter than
// cResponseTextLimit is read, so a body this long is no relay's and the
// piece fails.
constexpr uint64_t cMaxAnswerBytes = 1u << 20;
constexpr char cResponseFileSuffix[] = "_reponse";
// The destructor's wait for the worker, per round.
constexpr uint32_t cShutdownSeconds = 30;
constexpr int64_t cMicrosecondsPerHour = int64_t{3600} * 1000000;

uint32_t Clamp(uint64_t value, uint32_t low, uint32_t high) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(value, low, high));
}

// Earlier modification time first.
bool FileItemModTimeComparator(const FileItem& a, const FileItem& b) {
    return a.ModificationTime() < b.ModificationTime();
}

// The response body with white space trimmed at both ends, when the body is
// shorter than cResponseTextLimit; else (or when it cannot be read) "".
Stringy ShortResponseText(const FileLocation& responseFile) {
    try {
        FileReadingPath path(responseFile);
        const uint64_t length = path.Length();
        if (length >= cResponseTextLimit) return Stringy();
        std::string body(static_cast<size_t>(length), '\0');
        FileReader reader(path, 0);
        reader >> Data(body.data(), static_cast<uint32_t>(body.size()));
        Stringy text(body.data(), static_cast<uint32_t>(body.size()));
        text.StripLeadingAndTrailingWhite();
        return text;
    } catch (const FileIOError&) {
        // No body, or none that can be read: the progress stays the generic text.
        return Stringy();
    }
}

Stringy Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
Stringy Printed(const char* format, ...) {
    StringPL text;
    va_list arguments;
    va_start(arguments, format);
    text.FormatV(format, arguments);
    va_end(arguments);
    return Stringy(text.AsChar());
}

int32_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

std::atomic<UploadManager*> UploadManager::s_theManager{nullptr};

// The stop check of a post: stop when the owner asks for a shutdown or a
// pause. Asked from the posting thread and the exchange's worker; it reads
// only the atomic request flags.
class UploadManager::PostStop : public GetStopFunctor {
public:
    explicit PostStop(const UploadManager& manager) : m_manager(manager) {}
    bool StopNow() override { return m_manager.InterruptRequested(); }
    bool HasStopSource() override { return true; }

private:
    const UploadManager& m_manager;
};

UploadManager::UploadManager(bool startPaused, const FileLocation& chunkFile, BackgroundWorkerPacing pacing)
    : BackgroundWorker(startPaused, pacing),
      m_bufferDirectory(UploadBufferDirectory()),
      m_chunkFile(chunkFile) {
    if (m_chunkFile.IsEmpty()) {
        m_temporaryChunkFile.emplace();
        m_chunkFile = m_temporaryChunkFile->Location();
    }
    m_responseFile = FileLocation((Stringy(m_chunkFile.FullPathName()) + cResponseFileSuffix).CString());
    m_previousManager = s_theManager.exchange(this);
    try {
        Launch();
    } catch (...) {
        s_theManager.store(m_previousManager);
        throw;
    }
}

UploadManager::~UploadManager() {
    // The worker works on this object: it must have ended before any member
    // goes. Every long step of it looks at the shutdown request, so this
    // ends unless a system call hangs.
    while (!Shutdown(cShutdownSeconds)) {
    }
    UploadManager* self = this;
    s_theManager.compare_exchange_strong(self, m_previousManager);
}

UploadManager* UploadManager::GetUploadManager() { return s_theManager.load(); }

bool UploadManager::IsUploadManagerInstalled() { return s_theManager.load() != nullptr; }

Stringy UploadManager::GetUploadProgress() const {
    AccessLocker hold(m_lock);
    return m_progress;
}

void UploadManager::SetUploadProgress(const Stringy& text) {
    AccessLocker hold(m_lock);
    m_progress = text;
}

FileLocation UploadManager::GetBufferDirectory(const char* name) const { return FileLocation(m_bufferDirectory, name); }

TimeInterval UploadManager::GetCleanupInterval() const {
    return TimeInterval(int64_t{m_cleanupHours} * cMicrosecondsPerHour);
}

void UploadManager::SetParentURL(const Stringy& url) {
    if (Paused()) m_parentURL = url;
}

void UploadManager::SetChunkSize(uint32_t bytes) {
    if (Paused()) m_chunkSize = bytes;
}

void UploadManager::SetThrottleKBPS(uint64_t kibPerSecond) {
    if (Paused()) m_throttleKBPS = kibPerSecond;
}

void UploadManager::SetCleanupHours(uint32_t hours) {
    if (Paused()) m_cleanupHours = hours;
}

void UploadManager::SetParentRelay(const Stringy& relay) {
    if (Paused()) m_parentRelay = relay;
}

void UploadManager::SetAuthHandler(const char* proxyUser, const char* proxyPassword, const char* /*serverUser*/,
                                   const char* /*serverPassword*/, const char* proxyServer, uint16_t proxyPort) {
    m_authentication.Set(proxyUser, proxyPassword, nullptr, nullptr, proxyServer, proxyPort);
}

void UploadManager::CheckInterrupt() const {
    if (InterruptRequested()) throw InterruptWorkException();
}

uint32_t UploadManager::Doubled(uint32_t backOff) {
    return Clamp(uint64_t{backOff} * 2, cShortestBackOff, cLongestBackOff);
}

uint32_t UploadManager::DoWork() {
    if (m_parentRelay.GetLength() == 0) return cNoRelayWait;
    // Whatever fails below, the worker goes on: an ended thread would leave
    // the destructor waiting for an acknowledgement that never comes.
    if (m_fileIndex >= m_fileList.size()) {
        try {
            uint32_t wait = BuildFileList();
            m_workBackOff = 0;
            return wait;
        } catch (const InterruptWorkException&) {
            throw;
        } catch (...) {
            // The list is built anew after the back-off; nothing was sent from it.
            m_fileList.clear();
            m_fileIndex = 0;
            m_offset = 0;
            m_workBackOff = Doubled(m_workBackOff);
            return m_workBackOff;
        }
    }
    try {
        uint32_t wait = UploadChunk();
        m_workBackOff = 0;
        return wait;
    } catch (const InterruptWorkException&) {
        throw;
    } catch (...) {
        // The file is skipped until the next scan.
        ++m_fileIndex;
        m_offset = 0;
        m_workBackOff = Doubled(m_workBackOff);
        return m_workBackOff;
    }
}

uint32_t UploadManager::BuildFileList() {
    Stopwatch build;
    build.Start();
    m_fileList.clear();
    m_fileIndex = 0;
    m_offset = 0;
    // A scan cut short by a stop or pause leaves no list, so the next call
    // scans again instead of sending from an unsorted part of the buffer.
    ScopeExit dropPartialList([this] { m_fileList.clear(); });

    const Instant now = Instant::Now();
    const TimeInterval cleanup = GetCleanupInterval();
    std::vector<FileLocation> deletions;
    // Entries are judged as themselves: a symbolic link is not a regular
    // file, so nothing outside the buffer is sent or deleted through one.
    FileLoop loop;
    loop.LinkStart(GetBufferDirectory(cUploadReadyFolderName));
    for (; loop.Unfinished(); ++loop) {
        CheckInterrupt();
        const FileItem& item = loop.Item();
        if (!item.IsFile()) continue;
        const char* name = item.Name();
        if (!name || !*name) continue;
        if (name[0] != '_') {
            m_fileList.push_back(item);
            continue;
        }
        if (now - item.ModificationTime() > cleanup) deletions.push_back(item.Location());
    }
    for (const FileLocation& location : deletions) {
        CheckInterrupt();
        DeleteFile(location);
    }
    std::stable_sort(m_fileList.begin(), m_fileList.end(), FileItemModTimeComparator);
    dropPartialList.Release();

    const int64_t milliseconds = std::max<int64_t>(build.ElapsedTime().WholeMilliseconds(), 0);
    return Clamp(static_cast<uint64_t>(milliseconds) * cScanWaitFactor, cShortestScanWait, cLongestScanWait);
}

uint32_t UploadManager::UploadChunk() {
    const FileItem& file = m_fileList[m_fileIndex];
    uint32_t pieceSize = m_chunkSize;
    if (m_offset == 0) {
        m_fileStopwatch.Reset();
        m_fileStopwatch.Start();
        m_bytesSent = 0;
        pieceSize = cFirstPieceSize;
    }
    if (m_serverChunkLimit != 0 && m_serverChunkLimit < pieceSize) pieceSize = m_serverChunkLimit;

    FileReadingPath source(file.Location());
    m_fileLength = source.Length();
    if (m_fileLength > cLargestFileLength) {
        // The range fields cannot describe it: it stays in the buffer, unsent.
        SetUploadProgress(Printed("Error: %s is too large to upload (%llu bytes)", file.Name(),
                                  static_cast<unsigned long long>(m_fileLength)));
        ++m_fileIndex;
        m_offset = 0;
        return cShortestPieceWait;
    }
    if (m_fileLength - m_offset < pieceSize) pieceSize = static_cast<uint32_t>(m_fileLength - m_offset);

    ScopeExit removeScratch([this] {
        try {
            ForceNonexistence(m_chunkFile);
            ForceNonexistence(m_responseFile);
        } catch (const FileIOError&) {
            // The next post writes both anew.
        }
    });
    CopyPiece(source, pieceSize);
    source.Close();

    const Stringy url = PieceURL(file.Name(), pieceSize);
    char header[cResultHeaderBufferSize] = "";
    int httpStatus = 0;
    PostStop stop(*this);
    ReplaceRequestHeaderHandler headers(cResultHeaderName, nullptr);
    headers.m_bodyByteLimit = cMaxAnswerBytes;
    const int result =
        PostHttpWithProgress(url.CString(), m_authentication, m_chunkFile.FullPathName(),
                             m_responseFile.FullPathName(), headers, &httpStatus, cDefaultHttpTimeoutSeconds, nullptr,
                             nullptr, stop);
    std::strncat(header, headers.CapturedValue().CString(), cResultHeaderBufferSize - 1);

    uint64_t wait = 0;
    if (ParseResult(result, httpStatus, header, file.Name(), m_responseFile)) {
        wait = ThrottleWait();
        // The 200-byte first piece that follows every failure does not end
        // the back-off; only real progress does.
        if (m_offset != cFirstPieceSize) m_postBackOff = 0;
    } else {
        // The file starts again; the relay's answer to the first piece tells
        // where it goes on.
        m_offset = 0;
        m_postBackOff = Doubled(m_postBackOff);
        wait = m_postBackOff;
    }
    return Clamp(wait, cShortestPieceWait, cLongestPieceWait);
}

void UploadManager::CopyPiece(const FileReadingPath& source, uint32_t size) {
    FileWritingPath chunk(m_chunkFile, FileWritingPath::OpenNewFileOrAsNewFile(), AdviceFileTypes::Miscellany());
    FileReader reader(source, m_offset);
    FileWriter writer(chunk, 0);
    m_bytesSent += size;
    byte block[cCopyBlockSize];
    for (uint32_t left = size; left > 0;) {
        CheckInterrupt();
        const uint32_t count = std::min(left, cCopyBlockSize);
        reader >> Data(block, count);
        writer << ConstData(block, count);
        left -= count;
    }
    chunk.Close();
}

Stringy UploadManager::PieceURL(const char* fileName, uint32_t size) const {
    const bool absolute = m_parentURL.GetLength() >= 4 && CompareIgnoreCaseN(m_parentURL.CString(), "http", 4) == 0;
    const Stringy base = absolute ? m_parentURL : m_parentRelay + m_parentURL;
    // Buffered names are hexadecimal digits; anything else is escaped so
    // that it cannot change the query or the request line.
    const std::string name = PercentEncode(ConstData(fileName), URLEncoder::Unreserved());
    const int32_t first = Low32(m_offset);
    const int32_t last = Low32(m_offset + size - 1);
    return Printed("%s?%s=%s&range=%d,%d,%d", base.CString(), cShaFieldName, name.c_str(), first, last,
                   Low32(m_fileLength));
}

uint32_t UploadManager::ThrottleWait() const {
    if (m_throttleKBPS == 0) return 0;
    constexpr uint64_t cMaxThrottle = std::numeric_limits<uint64_t>::max() / 1024;
    uint64_t rate = m_throttleKBPS > cMaxThrottle ? std::numeric_limits<uint64_t>::max() : m_throttleKBPS * 1024;
    if (m_serverRate != 0 && m_serverRate < rate) rate = m_serverRate;
    const uint64_t expectedMicroseconds = (1000 * m_bytesSent / rate) * 1000;
    const int64_t elapsed = m_fileStopwatch.ElapsedTime().Microseconds();
    if (elapsed >= 0 && expectedMicroseconds <= static_cast<uint64_t>(elapsed)) return 0;
    const uint64_t missing = expectedMicroseconds - static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
    return static_cast<uint32_t>(std::min<uint64_t>(missing / 1000, std::numeric_limits<uint32_t>::max()));
}

bool UploadManager::ParseResult(int transportResult, int httpStatus, const char* headerValue, const char* fileName,
                                const FileLocation& responseFile) {
    if (transportResult != 0) {
        SetUploadProgress(Printed("Error: PostHttp function returned error code %d", transportResult));
        return false;
    }
    if (httpStatus != 200) {
        SetUploadProgress(Printed("Error: PostHttp function returned HTTP status code %d", httpStatus));
        return false;
    }
    const UploadResult reply = UploadResult::Parse(ConstData(headerValue));
    switch (reply.form) {
    case UploadResult::Form::cNoSuccess: {
        Stringy text = ShortResponseText(responseFile);
        SetUploadProgress(text.GetLength() ? text : Stringy("Error: invalid or missing result header in server response"));
        return false;
    }
    case UploadResult::Form::cNoFirstComma:
        SetUploadProgress("Error: invalid result header in server response (first comma not found)");
        return false;
    case UploadResult::Form::cNoSecondComma:
        SetUploadProgress("Error: invalid result header in server response (second comma not found)");
        return false;
    case UploadResult::Form::cGood:
        break;
    }
    if (reply.held > m_fileLength) {
        // Nothing lies there to send; the file starts again.
        SetUploadProgress("Error: invalid result header in server response (offset beyond file length)");
        return false;
    }
    m_offset = reply.held;
    m_serverRate = reply.rate;
    m_serverChunkLimit = reply.limit;
    SetUploadProgress(Printed("%s: %d of %d bytes in %d seconds", fileName, Low32(m_offset), Low32(m_fileLength),
                              static_cast<int>(m_fileStopwatch.ElapsedTime().WholeSeconds())));
    if (m_offset == m_fileLength) {
        DeleteFile(m_fileList[m_fileIndex].Location());
        m_offset = 0;
        ++m_fileIndex;
    }
    return true;
}
