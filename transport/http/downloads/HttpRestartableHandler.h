// HttpRestartableHandler: the HttpHandlerBase a download job hands to HttpGet
// to fetch one file of an action's download list into the job's directory as
// the file named by its decimal index. An interrupted attempt resumes from
// the last stretch of the partial file whose recorded block digests still
// match; the answer's range, size and SHA-1, and the length of the body
// against the file's full length, are checked before the file gets its final
// name. Between attempts (and agent restarts) everything lies in
// two side files next to the target:
//   "<index>_tmp":  the bytes received so far, each at its own offset;
//   "<index>_hash": "hash1.0", zero bytes up to offset 40, then one record
//                   per complete 10000-byte block of the partial file: its
//                   SHA-1 as 40 lower-case hex digits, no separators.
// Sizes and offsets are 64-bit, so files of 4 GiB and more download and
// resume. Everything runs on the download job's thread except Cancel and
// Pause, which set atomic flags from the managing thread that GetStop reads,
// and the storing of large chunks: a helper thread writes copies of them
// and then their block records, in order, while the job's thread adds them
// to the whole-file digest and goes on receiving. The job's thread waits
// for the helper before it stores a small chunk, ends the body or closes
// the side files; a failed write of the helper is thrown by the next call.
// The partial file is made durable before it gets its final name; a large
// one is flushed as it comes, every cEarlyFlushStep bytes, on a flush
// queue's thread (FileFlushQueue), so that at the end only the last part
// waits for the disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "transport/http/downloads/ChunkHelperThread.h"
#include "transport/http/downloads/DownloadFileInfo.h"
#include "transport/http/downloads/HttpHandler.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileFlushQueue.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

class HttpRestartableHandler : public HttpHandler {
public:
    static constexpr uint64_t cBlockSize = 10000;
    static constexpr uint64_t cRecordSize = 40;
    static constexpr char cHashVersion[] = "hash1.0";
    // Chunks from this length on are stored by the helper thread; below it
    // the hand-over costs more than it saves.
    static constexpr uint64_t cParallelChunk = 32 * 1024;
    // "Range Not Satisfiable": no byte of the file lies at the asked offset.
    static constexpr uint32_t cRangeNotSatisfiable = 416;

    HttpRestartableHandler();
    ~HttpRestartableHandler() override;

    // Prepares one transfer of file (kept by reference) from url into
    // directory/<index>. Cancel, pause and the length log location stay.
    void Set(const DownloadFileInfo& file, const Stringy& url, const FileLocation& directory, unsigned long index,
             unsigned long bytesPerSecond, const Stringy& throttleGroup, bool dynamicEnabled,
             unsigned long dynamicMaximum, unsigned long dynamicMinimum, unsigned long dynamicPercentage);
    // False when the target is already in place (its size and SHA-1 checked
    // against the expected values where they are known), also when the
    // verified blocks of the partial file already make up the whole file of
    // the expected size and its SHA-1 matches: the partial file is then
    // installed as the target. True with the resume offset in
    // BytesReceived() otherwise; verified blocks that reach or pass the
    // expected size without being the file start it from zero. Throws the
    // file layer's exception when the target cannot be put in place.
    bool NeedToReceive();
    void SetContentLengthLogLoc(const FileLocation& location) { m_lengthLog = location; }
    // The first call after Set writes the length into the log's 4-byte
    // big-endian field of this index (0xFFFFFFFF from 2^32 on); failures are
    // ignored.
    void SetContentLengthLog(uint64_t length);
    // Closes both side files if open.
    void Reset();
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    void Pause() { m_pause.store(true, std::memory_order_relaxed); }
    uint64_t BytesReceived() const { return m_bytesReceived; }
    // The chunk length from which the helper thread stores chunks
    // (cParallelChunk; UINT64_MAX keeps them all on the job's thread). The
    // side files are the same either way.
    void SetParallelChunk(uint64_t length) { m_parallelChunk = length; }
    // How many bytes stored make the partial file's next early flush
    // (cEarlyFlushStep; UINT64_MAX flushes only at the end).
    void SetEarlyFlushStep(uint64_t length) { m_earlyFlushStep = length; }
    static constexpr uint64_t cEarlyFlushStep = uint64_t{8} << 20;
    bool EndReceived() const { return m_endReceived; }

    const FileLocation& Target() const { return m_target; }
    const FileLocation& HashFileLocation() const { return m_hashFile; }
    const FileLocation& PartialFileLocation() const { return m_partialFile; }

    void ProcessRequestHeader(Stringy& request) override;
    // Checks the answer (see CheckResponse, which names what it throws) and
    // takes the file's full length: the Content-Range total, else the
    // expected size, else the Content-Length; unknown when none is given.
    // A resume refused with 416 also drops the hash side file, so that the
    // next attempt starts from zero: the server's file ends at or before
    // the resume offset (as when the verified blocks are all of a file
    // whose size the action does not give), and asking again from there
    // would be refused the same way.
    void ProcessResponseHeader(const char* block) override;
    void ReceiveStart() override;
    // Stores a chunk of the body. A chunk that runs past the file's full
    // length is not stored: both side files are closed as they are and
    // HttpRestartableIncompleteBody is thrown. Without open side files,
    // HttpRestartableBadContent. A failed write of an earlier chunk, which
    // the helper stored, is thrown here (the file layer's exception) and
    // this chunk is not taken.
    void Receive(const char* data, unsigned long length) override;
    // Installs the partial file as the target. Refused, with both side files
    // closed and kept for the next attempt to resume from, when the bytes
    // held (resume offset and body) are not the file's full length
    // (HttpRestartableIncompleteBody; nothing is checked when that length
    // is unknown) or the SHA-1 differs (HttpRestartableHashMismatch). A
    // failed write of the helper's last chunks is thrown before anything,
    // with EndReceived() still false, as Receive would have thrown it.
    void ReceiveEnd() override;
    void ProgressSetMessage(const char*) override {}
    // HttpHandlerCANCEL (for good), HttpHandlerPAUSE (once), HttpHandlerKilled.
    void GetStop() override;

    // The value of a header field of a response block ("" when absent).
    static Stringy HeaderValue(const char* block, const char* name);
    // Reads "bytes <first>-<last>/<total>"; false when malformed or when the
    // range does not run to the end of the file.
    static bool ParseContentRange(const char* value, uint64_t& first, uint64_t& last, uint64_t& total);
    // The checks of an answer's header: status, range and size. Returns the
    // file's full length (0 when unknown); a whole-file answer sets
    // bytesReceived to 0. Throws HttpRestartableBadHttpStatus,
    // HttpRestartableBadRangeSpecifier (also for a range whose first byte
    // comes after its last, or a Content-Length that is not the range's
    // length) or HttpRestartableSizeMismatch.
    static uint64_t CheckResponse(uint32_t status, const char* block, const Stringy& sizeText, bool lengthKnown,
                                  uint64_t contentLength, uint64_t& bytesReceived);
    // How many leading blocks of the partial file match the hash side file's
    // records; 0 on any failure or a wrong tag.
    static uint64_t VerifiedBlocks(const FileLocation& hashFile, const FileLocation& partialFile);

private:
    void CloseSideFiles();
    void Store(const char* data, unsigned long length);
    // Appends the finished block's record to records and starts the next block.
    void FinishBlock(std::string& records);
    // Feeds a chunk that starts at offset to the block digest, appending the
    // records of the blocks it completes.
    void DigestBlocks(const char* data, uint64_t length, uint64_t offset, std::string& records);
    // Writes a chunk at offset, then the records of the blocks it completes:
    // a record never names bytes the side file lacks (a resume checks every
    // record against the data anyway). Touches only the side files' writers
    // and the block digest, so it may run on the helper thread.
    void StoreChunk(const char* data, uint64_t length, uint64_t offset);
    // Hands the partial file, stored up to `stored`, to the early flushes.
    void FlushEarly(uint64_t stored);
    // StoreChunk as the helper's store function.
    static void StoreOnHelper(void* handler, const char* data, size_t length, uint64_t offset);
    bool TargetMatches() const;
    // Moves a partial file of exactly length bytes whose SHA-1 matches (when
    // one is expected) over the target and drops the hash side file; false,
    // touching nothing, when it is not that file.
    bool InstallWholePartialFile(uint64_t length);
    // Deletes the hash side file; errors are ignored.
    void ForgetResumePoint();

    const DownloadFileInfo* m_file = nullptr;
    FileLocation m_target;
    FileLocation m_hashFile;
    FileLocation m_partialFile;
    FileLocation m_directory;
    unsigned long m_index = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_pause{false};
    uint64_t m_bytesReceived = 0;
    // The file's full length as the answer's header and the expected size
    // give it, for the body's length check.
    uint64_t m_fullLength = 0;
    bool m_fullLengthKnown = false;
    bool m_endReceived = false;
    bool m_lengthLogged = false;
    FileLocation m_lengthLog;
    unsigned long m_bytesPerSecond = 0;
    Stringy m_throttleGroup;
    bool m_dynamicEnabled = false;
    unsigned long m_dynamicMaximum = 0;
    unsigned long m_dynamicMinimum = 0;
    unsigned long m_dynamicPercentage = 0;
    std::unique_ptr<FileWritingPath> m_hashPath;
    FileWriter m_hashWriter;
    std::unique_ptr<FileWritingPath> m_partialPath;
    FileWriter m_partialWriter;
    OpenSSLHash m_blockDigest;
    // The SHA-1 of the whole file while it comes from its first byte, so the
    // final check needs no second pass over it; a resumed file is read again.
    OpenSSLHash m_fileDigest;
    bool m_fileDigestWhole = false;
    uint64_t m_parallelChunk = cParallelChunk;
    uint64_t m_earlyFlushStep = cEarlyFlushStep;
    // Made by the first early flush of a transfer and ended with its side
    // files; where no thread can be had there is none and the flush at the
    // end does all. Touched by whichever thread stores, as m_partialWriter.
    std::unique_ptr<FileFlushQueue> m_earlyFlushes;
    bool m_earlyFlushesUnavailable = false;
    // What was stored when the partial file was last handed to the queue.
    uint64_t m_handedOver = 0;
    ChunkHelperThread m_helper{&StoreOnHelper, this};
};
