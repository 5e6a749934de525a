#include "transport/http/downloads/HttpRestartableHandler.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/control/ThreadKiller.h"
#include "crypto/openssl/digests/HashFile.h"
#include "crypto/openssl/OpenSSLError.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "transport/http/messages/BodyByteLimit.h"
#include "transport/http/downloads/HttpHandlerErrors.h"

namespace {

// The computed digest (lower-case hex) against the action's text: hex
// digits are the same in either case, and an action that writes its SHA-1
// in capitals names the same file.
bool DigestMatches(const std::string& computed, const Stringy& expected) {
    return CompareIgnoreCase(computed.c_str(), expected.CString()) == 0;
}

bool Exists(const FileLocation& location, uint64_t* length = nullptr) {
    struct stat info {};
    if (FileSystemCalls::The().Stat(location.FullPathName(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (length) *length = static_cast<uint64_t>(info.st_size);
    return true;
}

void DeleteIfPresent(const FileLocation& location) {
    if (Exists(location)) FileUtilities::DeleteFile(location);
}

// Errors are ignored: a stale time only delays the clean-up of old files.
void TouchQuietly(const FileLocation& location) { FileSystemCalls::The().UTimes(location.FullPathName(), nullptr); }

// Reads exactly count bytes at offset; false for a short read or a failure.
bool ReadExactly(const FileDescriptor& file, void* buffer, size_t count, uint64_t offset) {
    return FileSystemCalls::The().PRead(file.Get(), buffer, count, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(count);
}

FileLocation Sibling(const FileLocation& directory, unsigned long index, const char* suffix) {
    std::string name = std::to_string(index) + suffix;
    return FileLocation(directory, name.c_str());
}

// Decimal text, spaces skipped anywhere; false for another character, an
// empty text or a value above 64 bits.
bool ParseSize(const char* text, uint64_t& value) {
    value = 0;
    bool digits = false;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        digits = true;
    }
    return digits;
}

// A run of decimal digits (0 when none); false on overflow.
bool ReadNumber(const char*& p, uint64_t& value) {
    value = 0;
    while (*p >= '0' && *p <= '9') {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        ++p;
    }
    return true;
}

std::string HexDigest(OpenSSLHash& digest) {
    digest.ReceiveEnd();
    return digest.Value().AsHexString();
}

// The file's full length from an answer that CheckResponse accepted, the
// most trusted source first: the Content-Range total (the answer names the
// file it is a part of), the action's expected size (an unreadable one is
// 0, as in CheckResponse), the Content-Length. False when none is given.
bool FullLength(const char* block, const Stringy& sizeText, bool lengthKnown, uint64_t contentLength,
                uint64_t& length) {
    const Stringy range = HttpRestartableHandler::HeaderValue(block, "content-range:");
    uint64_t first = 0, last = 0;
    if (!range.IsEmpty() && HttpRestartableHandler::ParseContentRange(range, first, last, length)) return true;
    if (!sizeText.IsEmpty()) {
        if (!ParseSize(sizeText, length)) length = 0;
        return true;
    }
    length = contentLength;
    return lengthKnown;
}

}  // namespace

HttpRestartableHandler::HttpRestartableHandler() { m_blockDigest(EVP_sha1()); }

HttpRestartableHandler::~HttpRestartableHandler() {
    try {
        CloseSideFiles();
    } catch (...) {
        // A close failure at the end of the job has nobody left to tell.
    }
}

void HttpRestartableHandler::Set(const DownloadFileInfo& file, const Stringy& url, const FileLocation& directory,
                                 unsigned long index, unsigned long bytesPerSecond, const Stringy& throttleGroup,
                                 bool dynamicEnabled, unsigned long dynamicMaximum, unsigned long dynamicMinimum,
                                 unsigned long dynamicPercentage) {
    m_url = url;
    m_userAgent = "Tavrel ZIVClient 7.1.8.13";
    m_httpStatus = 0;
    m_contentLength = 0;
    m_contentLengthKnown = false;
    m_headersDone = false;
    m_bytesReceived = 0;
    m_fullLength = 0;
    m_fullLengthKnown = false;
    m_lengthLogged = false;
    m_endReceived = false;
    m_file = &file;
    m_directory = directory;
    m_index = index;
    m_bytesPerSecond = bytesPerSecond;
    m_throttleGroup = throttleGroup;
    m_dynamicEnabled = dynamicEnabled;
    m_dynamicMaximum = dynamicMaximum;
    m_dynamicMinimum = dynamicMinimum;
    m_dynamicPercentage = dynamicPercentage;
    m_target = FileLocation(directory, std::to_string(index).c_str());
    m_hashFile = Sibling(directory, index, "_hash");
    m_partialFile = Sibling(directory, index, "_tmp");
    CloseSideFiles();
}

void HttpRestartableHandler::CloseSideFiles() {
    m_helper.Stop();
    // Waits for a flush in progress; the file is flushed again before it is
    // ever moved into place.
    m_earlyFlushes.reset();
    if (m_hashPath) {
        std::unique_ptr<FileWritingPath> path = std::move(m_hashPath);
        path->Close();
    }
    if (m_partialPath) {
        std::unique_ptr<FileWritingPath> path = std::move(m_partialPath);
        path->Close();
    }
}

void HttpRestartableHandler::Reset() { CloseSideFiles(); }

bool HttpRestartableHandler::TargetMatches() const {
    uint64_t length = 0;
    if (!Exists(m_target, &length)) return false;
    uint64_t expected = 0;
    if (!m_file->m_size.IsEmpty() && ParseSize(m_file->m_size, expected) && expected != length) return false;
    const Stringy& hash = m_file->m_hash;
    if (!hash.IsEmpty() && std::strcmp(hash, "null") != 0) {
        try {
            if (!DigestMatches(HashFile(m_target, EVP_sha1(), 0).AsHexString(), hash)) return false;
        } catch (const DebuggableException&) {
            return false;  // a target that cannot be read is fetched again
        }
    }
    return true;
}

uint64_t HttpRestartableHandler::VerifiedBlocks(const FileLocation& hashFile, const FileLocation& partialFile) {
    const FileDescriptor hashes(RETRY_open(hashFile.FullPathName(), O_RDONLY));
    if (!hashes.IsOpen()) return 0;
    const FileDescriptor partial(RETRY_open(partialFile.FullPathName(), O_RDONLY));
    if (!partial.IsOpen()) return 0;
    char record[cRecordSize];
    if (!ReadExactly(hashes, record, cRecordSize, 0) || std::memcmp(record, cHashVersion, sizeof cHashVersion - 1) != 0) {
        return 0;
    }
    uint64_t verified = 0;
    std::vector<unsigned char> block(cBlockSize);
    try {
        OpenSSLHash digest;
        for (;;) {
            if (!ReadExactly(hashes, record, cRecordSize, cRecordSize * (verified + 1))) break;
            if (!ReadExactly(partial, block.data(), cBlockSize, cBlockSize * verified)) break;
            digest(EVP_sha1()).Start();
            digest.Receive(ConstData(block.data(), static_cast<uint32_t>(cBlockSize)));
            if (HexDigest(digest) != std::string(record, cRecordSize)) break;
            ++verified;
        }
    } catch (const OpenSSLError&) {
        // A digest OpenSSL refuses verifies nothing: the download starts over.
        return 0;
    }
    return verified;
}

bool HttpRestartableHandler::NeedToReceive() {
    m_bytesReceived = 0;
    uint64_t targetLength = 0;
    if (Exists(m_target, &targetLength)) {
        // A target left by an earlier run is taken only when it is the file
        // the action names; anything else is fetched again.
        if (TargetMatches()) {
            DeleteIfPresent(m_hashFile);
            DeleteIfPresent(m_partialFile);
            SetContentLengthLog(targetLength);
            return false;
        }
        FileUtilities::DeleteFile(m_target);
    }
    if (Exists(m_hashFile) && Exists(m_partialFile)) {
        TouchQuietly(m_partialFile);
        const uint64_t verified = VerifiedBlocks(m_hashFile, m_partialFile);
        const uint64_t held = cBlockSize * verified;
        uint64_t expected = 0;
        const bool sizeKnown = !m_file->m_size.IsEmpty() && ParseSize(m_file->m_size, expected);
        if (verified > 0 && (!sizeKnown || held < expected)) {
            m_bytesReceived = held;
            return true;
        }
        // Verified blocks that reach the file's end leave nothing to ask
        // for: a range from there is refused (416) on every attempt. The
        // partial file is the file or it is not; either way no transfer
        // resumes from it.
        if (verified > 0 && held == expected && InstallWholePartialFile(expected)) return false;
    }
    try {
        DeleteIfPresent(m_hashFile);
        if (Exists(m_partialFile)) {
            TouchQuietly(m_partialFile);
        } else {
            FileWritingPath created(m_partialFile, FileWritingPath::OpenNewFile{}, AdviceFileTypes::Miscellany());
        }
    } catch (const DebuggableException&) {
        // Opening the partial file as new later reports what is wrong.
    }
    return true;
}

bool HttpRestartableHandler::InstallWholePartialFile(uint64_t length) {
    uint64_t partialLength = 0;
    if (!Exists(m_partialFile, &partialLength) || partialLength != length) return false;
    const Stringy& hash = m_file->m_hash;
    if (!hash.IsEmpty() && std::strcmp(hash, "null") != 0) {
        try {
            if (!DigestMatches(HashFile(m_partialFile, EVP_sha1(), 0).AsHexString(), hash)) return false;
        } catch (const DebuggableException&) {
            return false;  // a partial file that cannot be read is fetched again
        }
    }
    FileUtilities::ForceMoveFile(m_partialFile, m_target);
    DeleteIfPresent(m_hashFile);
    SetContentLengthLog(length);
    return true;
}

void HttpRestartableHandler::SetContentLengthLog(uint64_t length) {
    if (m_lengthLogged) return;
    m_lengthLogged = true;
    if (m_lengthLog.IsEmpty() || m_index == 0) return;
    try {
        FileWritingPath log(m_lengthLog, FileWritingPath::OpenExistingFileOrNewFile{}, AdviceFileTypes::Miscellany());
        FileWriter writer(log, 4 * (static_cast<uint64_t>(m_index) - 1));
        const uint32_t field = length >= (uint64_t{1} << 32) ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
        const unsigned char bytes[4] = {static_cast<unsigned char>(field >> 24), static_cast<unsigned char>(field >> 16),
                                        static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field)};
        writer << ConstData(bytes, 4u);
        log.Close();
    } catch (const DebuggableException&) {
        // The log only informs the progress display.
    }
}

void HttpRestartableHandler::ProcessRequestHeader(Stringy& request) {
    HttpHandler::ProcessRequestHeader(request);
    request += ("Range:bytes=" + std::to_string(m_bytesReceived) + "-\r\n").c_str();
    if (m_bytesPerSecond != 0) {
        request += ("x-ziv-download-bytespersecond:" + std::to_string(m_bytesPerSecond) + "\r\n").c_str();
        if (!m_throttleGroup.IsEmpty()) {
            request += "x-ziv-download-throttlegroup:";
            request += m_throttleGroup;
            request += "\r\n";
        }
    }
    if (m_dynamicEnabled) {
        request += "x-ziv-dynamic-enabled: 1\r\n";
        request += ("x-ziv-dynamic-maxbytespersecond:" + std::to_string(m_dynamicMaximum) + "\r\n").c_str();
        request += ("x-ziv-dynamic-minbytespersecond:" + std::to_string(m_dynamicMinimum) + "\r\n").c_str();
        request += ("x-ziv-dynamic-percentage:" + std::to_string(m_dynamicPercentage) + "\r\n").c_str();
    }
}

Stringy HttpRestartableHandler::HeaderValue(const char* block, const char* name) {
    if (!block) return Stringy();
    const size_t nameLength = std::strlen(name);
    for (const char* p = block; *p; ++p) {
        if (p != block && p[-1] != '\r' && p[-1] != '\n') continue;
        if (strncasecmp(p, name, nameLength) != 0) continue;
        const char* value = p + nameLength;
        while (*value == ' ' || *value == '\t') ++value;
        const char* end = value;
        while (*end && *end != '\r' && *end != '\n') ++end;
        return Stringy(value, static_cast<uint32_t>(end - value));
    }
    return Stringy();
}

bool HttpRestartableHandler::ParseContentRange(const char* value, uint64_t& first, uint64_t& last, uint64_t& total) {
    if (std::strncmp(value, "bytes", 5) != 0) return false;
    const char* p = value + 5;
    while (*p == ' ' || *p == '\t') ++p;
    if (!ReadNumber(p, first) || *p++ != '-') return false;
    if (!ReadNumber(p, last) || *p++ != '/') return false;
    if (!ReadNumber(p, total)) return false;
    return last != UINT64_MAX && total == last + 1;
}

uint64_t HttpRestartableHandler::CheckResponse(uint32_t status, const char* block, const Stringy& sizeText,
                                               bool lengthKnown, uint64_t contentLength, uint64_t& bytesReceived) {
    if (status < 200 || status > 299) throw HttpRestartableBadHttpStatus();
    uint64_t expectedSize = 0;
    const bool sizeKnown = !sizeText.IsEmpty();
    // An unreadable expected size matches no length, like the value 0.
    if (sizeKnown && !ParseSize(sizeText, expectedSize)) expectedSize = 0;
    const Stringy range = HeaderValue(block, "content-range:");
    if (!range.IsEmpty()) {
        uint64_t first = 0, last = 0, total = 0;
        if (!ParseContentRange(range, first, last, total)) throw HttpRestartableBadRangeSpecifier();
        if (sizeKnown && total != expectedSize) throw HttpRestartableSizeMismatch();
        if (first != bytesReceived || first > last) throw HttpRestartableBadRangeSpecifier();
        // A length other than the range's own means the body is not the
        // stretch the range names, whichever of the two is wrong.
        if (lengthKnown && contentLength != last - first + 1) throw HttpRestartableBadRangeSpecifier();
        return total;
    }
    // The whole file comes: start again from its first byte.
    bytesReceived = 0;
    if (lengthKnown && sizeKnown && contentLength != expectedSize) throw HttpRestartableSizeMismatch();
    return lengthKnown ? contentLength : 0;
}

void HttpRestartableHandler::ProcessResponseHeader(const char* block) {
    m_fullLengthKnown = false;
    if (m_httpStatus == cRangeNotSatisfiable && m_bytesReceived > 0) ForgetResumePoint();
    SetContentLengthLog(
        CheckResponse(m_httpStatus, block, m_file->m_size, m_contentLengthKnown, m_contentLength, m_bytesReceived));
    m_fullLengthKnown = FullLength(block, m_file->m_size, m_contentLengthKnown, m_contentLength, m_fullLength);
    SetFlag(!HeaderValue(block, "x-ziv-sendbackchannel:").IsEmpty());
}

void HttpRestartableHandler::ForgetResumePoint() {
    try {
        DeleteIfPresent(m_hashFile);
    } catch (const DebuggableException&) {
        // The refusal is reported anyway; the next attempt asks again.
    }
}

void HttpRestartableHandler::ReceiveStart() {
    CloseSideFiles();
    if (m_bytesReceived > 0) {
        m_hashPath = std::make_unique<FileWritingPath>(m_hashFile, FileWritingPath::OpenExistingFile{});
        m_hashWriter.Start(*m_hashPath, cRecordSize + cRecordSize * (m_bytesReceived / cBlockSize));
        m_partialPath = std::make_unique<FileWritingPath>(m_partialFile, FileWritingPath::OpenExistingFile{});
        m_partialWriter.Start(*m_partialPath, m_bytesReceived);
    } else {
        m_hashPath = std::make_unique<FileWritingPath>(m_hashFile, FileWritingPath::OpenNewFileOrAsNewFile{},
                                                       AdviceFileTypes::Miscellany());
        m_hashWriter.Start(*m_hashPath, 0);
        // The whole header, zeros included, so that a file no block has
        // completed yet already has the layout its comment gives.
        unsigned char header[cRecordSize] = {};
        std::memcpy(header, cHashVersion, sizeof cHashVersion - 1);
        m_hashWriter << ConstData(header, static_cast<uint32_t>(cRecordSize));
        m_partialPath =
            std::make_unique<FileWritingPath>(m_partialFile, FileWritingPath::OpenNewFileOrAsNewFile{},
                                              AdviceFileTypes::Miscellany());
        m_partialWriter.Start(*m_partialPath, 0);
    }
    m_handedOver = m_bytesReceived;
    m_earlyFlushesUnavailable = false;
    m_blockDigest(EVP_sha1()).Start();
    m_fileDigestWhole = m_bytesReceived == 0;
    if (m_fileDigestWhole) m_fileDigest(EVP_sha1()).Start();
}

void HttpRestartableHandler::FinishBlock(std::string& records) {
    records += HexDigest(m_blockDigest);
    m_blockDigest(EVP_sha1()).Start();
}

void HttpRestartableHandler::Receive(const char* data, unsigned long length) {
    if (!m_partialPath || !m_hashPath) throw HttpRestartableBadContent();
    if (m_fullLengthKnown && !BodyByteLimit::Admits(m_fullLength, m_bytesReceived, length)) {
        // Bytes past the file's end mean the answer is not that file. The
        // chunk is left out, so what is stored stays a prefix the next
        // attempt can resume from.
        CloseSideFiles();
        throw HttpRestartableIncompleteBody();
    }
    Store(data, length);
}

void HttpRestartableHandler::Store(const char* data, unsigned long length) {
    const uint64_t old = m_bytesReceived;
    // The helper stores a copy (the copy costs a small part of a SHA-1 pass)
    // and the caller's buffer is free for the next chunk.
    if (length < m_parallelChunk || !m_helper.Post(data, length, old)) {
        m_helper.End();
        StoreChunk(data, length, old);
    }
    if (m_fileDigestWhole) m_fileDigest.Receive(ConstData(data, static_cast<uint32_t>(length)));
    m_bytesReceived = old + length;
}

void HttpRestartableHandler::StoreOnHelper(void* handler, const char* data, size_t length, uint64_t offset) {
    static_cast<HttpRestartableHandler*>(handler)->StoreChunk(data, length, offset);
}

void HttpRestartableHandler::StoreChunk(const char* data, uint64_t length, uint64_t offset) {
    m_partialWriter << ConstData(data, static_cast<uint32_t>(length));
    // The kernel is asked to start writing the chunk to the disk now, without
    // waiting: the flush before the file is moved into place then finds it
    // mostly written instead of writing the whole file at once. Only a hint;
    // where the file system cannot, the flush writes it as before.
    (void)sync_file_range(m_partialPath->Descriptor(), static_cast<off64_t>(offset), static_cast<off64_t>(length),
                          SYNC_FILE_RANGE_WRITE);
    std::string records;
    DigestBlocks(data, length, offset, records);
    if (!records.empty()) m_hashWriter << ConstData(records.data(), static_cast<uint32_t>(records.size()));
    if (offset + length - m_handedOver >= m_earlyFlushStep) FlushEarly(offset + length);
}

void HttpRestartableHandler::FlushEarly(uint64_t stored) {
    m_handedOver = stored;
    if (m_earlyFlushesUnavailable) return;
    if (!m_earlyFlushes) m_earlyFlushes = FileFlushQueue::StartIfThreadAvailable();
    // Without a thread the flush before the move does it all.
    if (!m_earlyFlushes) {
        m_earlyFlushesUnavailable = true;
        return;
    }
    m_earlyFlushes->Add(m_partialFile);
}

void HttpRestartableHandler::DigestBlocks(const char* data, uint64_t length, uint64_t offset, std::string& records) {
    uint64_t toBoundary = cBlockSize - (offset % cBlockSize);
    while (length >= toBoundary) {
        m_blockDigest.Receive(ConstData(data, static_cast<uint32_t>(toBoundary)));
        FinishBlock(records);
        data += toBoundary;
        length -= toBoundary;
        toBoundary = cBlockSize;
    }
    if (length > 0) m_blockDigest.Receive(ConstData(data, static_cast<uint32_t>(length)));
}

void HttpRestartableHandler::ReceiveEnd() {
    // The last chunks' writes fail here as they would have in Receive.
    m_helper.End();
    m_endReceived = true;
    if (!m_hashPath || !m_partialPath) {
        CloseSideFiles();
        throw HttpRestartableBadContent();
    }
    // A body that ended short of the file's length (a longer one stopped in
    // Receive) is refused before anything is moved; the verified blocks of
    // both side files are where the next attempt resumes.
    if (m_fullLengthKnown && m_bytesReceived != m_fullLength) {
        CloseSideFiles();
        throw HttpRestartableIncompleteBody();
    }
    {
        std::unique_ptr<FileWritingPath> partial = std::move(m_partialPath);
        partial->Close();
    }
    const Stringy& hash = m_file->m_hash;
    if (!hash.IsEmpty() && std::strcmp(hash, "null") != 0) {
        const std::string digest =
            m_fileDigestWhole ? HexDigest(m_fileDigest) : HashFile(m_partialFile, EVP_sha1(), 0).AsHexString();
        if (!DigestMatches(digest, hash)) {
            std::unique_ptr<FileWritingPath> hashes = std::move(m_hashPath);
            hashes->Close();
            throw HttpRestartableHashMismatch();
        }
    }
    if (m_earlyFlushes) {
        // Waits for the early flushes (a failure of one is thrown) and
        // flushes what came after the last.
        m_earlyFlushes->MakeDurable(m_partialFile);
        m_earlyFlushes.reset();
        FileUtilities::ForceMoveFile(m_partialFile, m_target, FileReplacementFlush::Deferred);
    } else {
        FileUtilities::ForceMoveFile(m_partialFile, m_target);
    }
    {
        std::unique_ptr<FileWritingPath> hashes = std::move(m_hashPath);
        hashes->Close();
    }
    FileUtilities::DeleteFile(m_hashFile);
}

void HttpRestartableHandler::GetStop() {
    if (m_cancel.load(std::memory_order_relaxed)) throw HttpHandlerCANCEL();
    if (m_pause.exchange(false, std::memory_order_relaxed)) throw HttpHandlerPAUSE();
    if (ThreadKiller::m_kill.load()) throw HttpHandlerKilled();
}
