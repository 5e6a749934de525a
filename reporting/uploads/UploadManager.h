// UploadManager: sends the files of the upload buffer to the relay, piece by
// piece, one HTTP POST per piece, on a background worker thread of its own.
// The relay answers every piece with the number of bytes of the file it now
// holds and the manager always goes on from that figure, so an upload cut
// off by a failure, a pause or a restart resumes where the relay left it.
//
// The service loop owns the one instance: it constructs it paused, gives it
// the relay, the proxy credentials and the settings while it is paused,
// resumes it, and destroys it at shutdown. Threads: the worker thread runs
// DoWork and everything below it; the main thread constructs, sets, pauses,
// resumes, asks for the progress and destroys. The settings, the relay text
// and the credentials change only while the worker is paused (the setters
// ignore a call otherwise); the progress text, the only field shared while
// the worker runs, is under the manager's AccessLock.
//
// A buffered file is uploaded under its name (the "sha1" query field) in
// pieces: a first piece of at most 200 bytes whenever the file starts or
// starts again, then pieces of the chunk size from the relay's offset. A
// file of 2^31 bytes or more cannot be described by the 32-bit range fields
// and is skipped with a progress error; a reply offset beyond the file's
// length is a bad answer. A stop or pause request cuts a scan or a copy short
// (InterruptWorkException) and ends a post through the post's stop check:
// the HTTP client then reports a stopped exchange (cHttpStopped), a failed
// post like any other, and the first piece after the resume learns the
// relay's figure again.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/Stopwatch.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeMark.h"
#include "runtime/files/FileItem.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/threads/BackgroundWorker.h"
#include "transport/http/messages/AuthenticationHandler.h"

class FileReadingPath;

class UploadManager : public BackgroundWorker {
public:
    static constexpr char cDefaultParentURL[] = "/cgi-bin/quellport/postfile.exe";
    static constexpr uint32_t cDefaultChunkSize = 131072;
    static constexpr uint32_t cDefaultCleanupHours = 72;
    // A file's first piece, and the first after every failure: small, since
    // the relay's answer to it tells where the upload really goes on.
    static constexpr uint32_t cFirstPieceSize = 200;
    // The range fields are signed 32-bit numbers: a file must be shorter.
    static constexpr uint64_t cLargestFileLength = (uint64_t{1} << 31) - 1;

    // Sets the initial values, takes the buffer directory from the storage
    // layout (UploadBufferDirectory), makes itself the current manager and
    // launches the worker, paused when startPaused is set (the paused state
    // holds from here on, so settings given right after construction take
    // effect). An empty chunkFile means a TemporaryFileLocation in the
    // temporary directory. Main thread. Throws what UploadBufferDirectory
    // and TemporaryFileLocation throw, and ThreadPoolError when the thread
    // cannot start.
    UploadManager(bool startPaused, const FileLocation& chunkFile,
                  BackgroundWorkerPacing pacing = BackgroundWorkerPacing());
    // Asks the worker to shut down and waits for it (30 seconds, and longer
    // while it has still not ended, since it works on this object), then
    // makes the previous manager current again.
    ~UploadManager() override;

    // One step on the worker thread: a scan of the buffer when the file list
    // is used up, else one piece of the current file. Returns the
    // milliseconds to wait before the next call. Throws InterruptWorkException
    // when a stop or pause request cuts a scan or a copy short; never anything
    // else.
    uint32_t DoWork() override;

    // A copy of the progress text (the last progress or error text), taken
    // under the lock; any thread.
    Stringy GetUploadProgress() const;
    void SetUploadProgress(const Stringy& text);

    // The buffer directory joined with the name.
    FileLocation GetBufferDirectory(const char* name) const;
    const FileLocation& BufferDirectory() const { return m_bufferDirectory; }
    // The clean-up hours as a TimeInterval.
    TimeInterval GetCleanupInterval() const;

    // Each changes its field only while the worker is paused; otherwise the
    // call is ignored. Main thread.
    // The upload path or an absolute URL (one beginning with "http", any case).
    void SetParentURL(const Stringy& url);
    // Bytes per piece after a file's first piece.
    void SetChunkSize(uint32_t bytes);
    // KiB per second averaged over a file; 0 means no throttle.
    void SetThrottleKBPS(uint64_t kibPerSecond);
    // Age after which a '_' file of the buffer is deleted.
    void SetCleanupHours(uint32_t hours);
    // The relay's URL scheme, host and port without a trailing '/', in front
    // of a parent URL that is a path. Empty: the worker waits.
    void SetParentRelay(const Stringy& relay);

    // The posts' proxy server, port and credentials; the server user and
    // password are not taken, so uploads carry no server credentials. Not
    // guarded: the main thread calls it only while the worker is paused.
    void SetAuthHandler(const char* proxyUser, const char* proxyPassword, const char* serverUser,
                        const char* serverPassword, const char* proxyServer, uint16_t proxyPort);

    // The current manager (the last constructed one still alive), or null.
    static UploadManager* GetUploadManager();
    static bool IsUploadManagerInstalled();

    // The settings as they stand. Main thread; the worker only reads them.
    const Stringy& ParentURL() const { return m_parentURL; }
    uint32_t ChunkSize() const { return m_chunkSize; }
    uint64_t ThrottleKBPS() const { return m_throttleKBPS; }
    uint32_t CleanupHours() const { return m_cleanupHours; }
    const Stringy& ParentRelay() const { return m_parentRelay; }
    const AuthenticationHandler& Authentication() const { return m_authentication; }

private:
    class PostStop;

    uint32_t BuildFileList();
    uint32_t UploadChunk();
    // Judges one post's answer; true for a good one (the offset, the server
    // rate and limit taken, the file deleted and the index moved on when it
    // is complete).
    bool ParseResult(int transportResult, int httpStatus, const char* headerValue, const char* fileName,
                     const FileLocation& responseFile);
    // Copies the piece [offset, offset + size) of the open file into the
    // chunk file, and counts it as sent.
    void CopyPiece(const FileReadingPath& source, uint32_t size);
    // The URL of one post with its query.
    Stringy PieceURL(const char* fileName, uint32_t size) const;
    // The wait the throttle asks for after a good answer, in milliseconds.
    uint32_t ThrottleWait() const;
    // Throws InterruptWorkException when a stop or pause is requested.
    void CheckInterrupt() const;
    bool InterruptRequested() const { return ShutdownRequested() || PauseRequested(); }
    static uint32_t Doubled(uint32_t backOff);

    FileLocation m_bufferDirectory;
    Stringy m_parentURL{cDefaultParentURL};
    uint32_t m_chunkSize = cDefaultChunkSize;
    uint64_t m_throttleKBPS = 0;
    uint32_t m_cleanupHours = cDefaultCleanupHours;
    Stringy m_parentRelay;
    // When no chunk file was given, the temporary file that stands for it.
    std::optional<TemporaryFileLocation> m_temporaryChunkFile;
    FileLocation m_chunkFile;
    FileLocation m_responseFile;
    AuthenticationHandler m_authentication;

    // The worker's own state.
    std::vector<FileItem> m_fileList;
    size_t m_fileIndex = 0;
    uint64_t m_offset = 0;
    uint64_t m_fileLength = 0;
    uint32_t m_serverChunkLimit = 0;
    uint64_t m_serverRate = 0;
    Stopwatch m_fileStopwatch;
    uint64_t m_bytesSent = 0;
    uint32_t m_workBackOff = 0;
    uint32_t m_postBackOff = 0;

    UploadManager* m_previousManager = nullptr;
    mutable AccessLock m_lock;
    Stringy m_progress;

    static std::atomic<UploadManager*> s_theManager;
};
