#include "reporting/uploads/ArchiveManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/digests/HashFile.h"
#include "crypto/openssl/MakeDiagnosticMessage.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/trust/encryption/EncryptedFileWriter.h"
#include "crypto/trust/encryption/EncryptionCertificate.h"
#include "formats/container/CompressedFileWriter.h"
#include "formats/url/URL.h"
#include "formats/url/URLEncodedData.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/TimeObject.h"
#include "reporting/ReportingHooks.h"
#include "reporting/uploads/ArchiveReader.h"
#include "reporting/uploads/ArchiveRefused.h"
#include "reporting/uploads/ArchiveWriter.h"
#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadManager.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "sites/filelists/ReadFileList.h"
#include "sites/filelists/STDFileList.h"

namespace {

constexpr char cArchiveFolderName[] = "Archive";
constexpr char cLastFolderName[] = "Last";
constexpr char cNextFolderName[] = "Next";
constexpr char cIndexName[] = "Index.txt";
constexpr char cIndexTemporaryName[] = "Index.tmp";
constexpr char cArchiveFileName[] = "Archive.dat";
constexpr char cBoundary[] = "===";
constexpr char cCRLF[] = "\r\n";

// Periodic archives or manual ones ("archive now" only); anything else: none.
constexpr uint32_t cPeriodicMode = 1;
constexpr uint32_t cManualMode = 2;
// The manager acts at most once in this many seconds.
constexpr int64_t cWorkSpacingSeconds = 60;
// A set name longer than this is ignored.
constexpr size_t cMaxSetNameLength = 100;
// The reduced file name that follows a set name and number.
constexpr size_t cMaxReducedNameLength = 127;
// Reading and copying files: blocks large enough that system calls and the
// digest's per-call cost vanish beside the bytes.
constexpr uint32_t cCopyBlockSize = 1u << 20;
// The longest buffer-file name the settings store gives back (a SHA-1 in
// hexadecimal is 40).
constexpr uint32_t cSettingTextBuffer = 1024;

const char* const cFileSetPrefix = cArchiveFileSetSettingPrefix;

bool FileExists(const FileLocation& location) {
    FileItem item;
    return item.TryToGet(location) && item.IsFile();
}

bool IsReserved(const char* name) { return ArchivedReservedName(ConstData(name)); }

// Deletes every file directly in the folder (reserved ones too); a file
// that cannot be deleted throws.
void EmptyFolder(const FileLocation& folder) {
    for (FileLoop loop(folder); loop.Unfinished(); ++loop) {
        if (loop.Item().IsFile()) DeleteFile(loop.Current());
    }
}

Stringy ReadText(ClientSettingId id) {
    char buffer[cSettingTextBuffer];
    bool found = false;
    if (!GetSettingValueString(SettingKey(id), buffer, sizeof buffer, found)) return Stringy();
    return Stringy(buffer);
}

std::string Decimal(uint64_t value) { return std::to_string(value); }

std::string UTCText(Instant instant) { return TimeToText(instant, TimeZone()).CString(); }

// One accepted file set: its decoded name and the setting's text.
struct FileSet {
    std::string name;
    std::string value;
};

// A set name is used only when it is short, names no path and no reserved file.
bool AcceptableSetName(const std::string& name) {
    if (name.empty() || name.size() > cMaxSetNameLength) return false;
    if (name.find_first_of("/\\:*?\"><") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return name[0] != '_';
}

// The file sets of the client settings, in setting order.
std::vector<FileSet> ArchiveSettingsList() {
    std::vector<FileSet> sets;
    const size_t prefixLength = std::strlen(cFileSetPrefix);
    for (UnixSettingIterator it = UnixPlatform::ZIVSettingStore().Iterate(ConstData(cClientSubsection));
         !it.Ended(); it.Next()) {
        try {
            UnixSetting& setting = it.Current();
            const Stringy& key = setting.Name();
            if (key.GetLength() <= prefixLength) continue;
            if (CompareIgnoreCaseN(key.CString(), cFileSetPrefix, static_cast<unsigned>(prefixLength)) != 0)
                continue;
            if (!setting.Exists() || setting.Deleted()) continue;
            const Stringy name = URLToStringy(ConstData(key.CString() + prefixLength));
            std::string decoded(name.CString(), name.GetLength());
            if (decoded.size() != std::strlen(decoded.c_str())) continue;  // a NUL in the name
            if (!AcceptableSetName(decoded)) continue;
            const Stringy& value = setting.Value();
            if (MakeFileLocation(value.CString()).IsEmpty()) continue;
            sets.push_back({decoded, std::string(value.CString(), value.GetLength())});
        } catch (const std::exception&) {
            // A setting that cannot be read is no file set; the others still are.
        }
    }
    return sets;
}

// The files a set names: every file directly in the folder, or the files of
// the value's folder that match its last component.
std::vector<FileLocation> FilesOfSet(const FileSet& set) {
    std::vector<FileLocation> files;
    const FileLocation value = MakeFileLocation(set.value.c_str());
    FileItem item;
    FileLoop loop;
    if (item.TryToGet(value) && item.IsDirectory()) {
        loop.Start(value);
    } else {
        loop.WildcardStart(DirectoryName(value), value.Name());
    }
    for (; loop.Unfinished(); ++loop) {
        if (loop.Item().IsFile()) files.push_back(loop.Current());
    }
    return files;
}

// The file's name kept to letters, digits, '.' and '-', at most 127 of them.
std::string ReducedName(const char* name) {
    std::string reduced;
    for (const char* c = name; *c && reduced.size() < cMaxReducedNameLength; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if ((u < 0x80 && std::isalnum(u)) || u == '.' || u == '-') reduced += static_cast<char>(u);
    }
    return reduced;
}

// Whether name is set + "_" + a decimal number + "_" + reduced.
bool HasArchiveNameForm(const std::string& name, const std::string& set, const std::string& reduced) {
    if (name.size() < set.size() + 3 + reduced.size()) return false;
    if (name.compare(0, set.size(), set) != 0 || name[set.size()] != '_') return false;
    size_t at = set.size() + 1;
    const size_t digits = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    if (at == digits || at >= name.size() || name[at] != '_') return false;
    return name.compare(at + 1, std::string::npos, reduced) == 0;
}

// One file of the index being built.
struct IndexEntry {
    FileLocation location;
    URL url;
    std::string name;
    uint64_t size = 0;
    Instant modified;
    OpenSSLHashValue sha1;
};

// The SHA-1 of the file; with a copy location, the file is copied there in
// the same pass (with its modification time) and copied is its length.
OpenSSLHashValue DigestFile(const FileLocation& from, const FileLocation* copy, uint64_t& copied) {
    FileReadingPath in(from);
    FileReader reader(in, 0);
    FileWritingPath out;
    FileWriter writer;
    if (copy) {
        out.OpenNewOrAsNew(*copy, AdviceFileTypes::Miscellany());
        writer.Start(out, 0);
    }
    OpenSSLHash hash;
    hash(SHA1()).Start();
    std::vector<byte> block(cCopyBlockSize);
    copied = 0;
    for (;;) {
        Buffer cursor(Data(block.data(), cCopyBlockSize));
        reader >> cursor;
        if (cursor.UsedLength() == 0) break;
        hash.Receive(cursor.Used());
        if (copy) writer << cursor.Used();
        copied += cursor.UsedLength();
    }
    hash.ReceiveEnd();
    if (copy) {
        out.Close();
        FileItem copyItem(*copy);
        copyItem.SetModificationTime(FileItem(from).ModificationTime());
        copyItem.Set();
    }
    return hash.Value();
}

int64_t WholeSeconds(Instant t) {
    const int64_t us = t.Microseconds();
    return us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
}

std::string IndexDocument(uint64_t computerId, uint64_t archiveSize, bool exceeded, uint32_t sendAll, Instant now,
                          const std::vector<FileSet>& sets, const std::vector<IndexEntry>& entries) {
    std::string text;
    auto line = [&text](const std::string& s) { text += s + cCRLF; };
    line("MIME-Version: 1.0");
    line(std::string("Content-Type: multipart/x-directory2; boundary=\"") + cBoundary + "\"");
    line("Unique-ID: " + Decimal(computerId));
    line("Archive-Size: " + Decimal(archiveSize));
    if (exceeded) line("MaxArchiveSize: Exceeded");
    line("SendAll: " + Decimal(sendAll));
    line("Date: " + UTCText(now));
    for (const FileSet& set : sets) line("FileSet-" + set.name + ": " + set.value);
    text += cCRLF;
    text += std::string("--") + cBoundary;
    for (const IndexEntry& entry : entries) {
        text += cCRLF;
        text += cCRLF;
        const ConstData url = entry.url.TextWithFragment();
        line("URL: " + std::string(reinterpret_cast<const char*>(url.Start()), url.Length()));
        line("NAME: " + entry.name);
        line("SIZE: " + Decimal(entry.size));
        line("TYPE: FILE");
        line("HASH: " + entry.sha1.AsHexString());
        line("MODIFIED: " + UTCText(entry.modified));
        text += cCRLF;
        text += std::string("--") + cBoundary;
    }
    text += "--";
    return text;
}

void WriteWholeFile(const FileLocation& location, const std::string& text, FileType type) {
    FileWritingPath file(location, FileWritingPath::OpenNewFileOrAsNewFile{}, type);
    FileWriter writer(file, 0);
    writer << ConstData(reinterpret_cast<const byte*>(text.data()), static_cast<uint32_t>(text.size()));
    file.Flush();
}

// What the archive stream carries: the index, then each file under its
// archive name.
struct ArchiveContent {
    FileLocation index;
    Instant now;
    std::vector<std::pair<FileLocation, IndexEntry*>> files;
};

void AddEntries(ArchiveWriter& writer, const ArchiveContent& content) {
    writer.AddFile(content.index, ConstData(cIndexName), content.now);
    for (const auto& [location, entry] : content.files)
        writer.AddFile(location, ConstData(entry->name.c_str()), entry->modified);
    writer.End();
}

void WriteArchiveFile(const FileLocation& archive, const ArchiveContent& content, X509* recipient) {
    FileWritingPath file(archive, FileWritingPath::OpenNewFileOrAsNewFile{}, AdviceFileTypes::Miscellany());
    if (!recipient) {
        ArchiveWriter writer(file);
        AddEntries(writer, content);
        return;
    }
    FileDataSink sink;
    EncryptedFileWriter encryptor;
    CompressedFileWriter compressor;
    ArchiveWriter writer(compressor(encryptor(sink(file, 0), recipient, EVP_aes_256_cbc())));
    AddEntries(writer, content);
}

}  // namespace

ArchiveManager& ArchiveManager::The() {
    static ProcessWide<ArchiveManager> manager;
    return *manager;
}

ArchiveManager::ArchiveManager() {
    try {
        m_root = FileLocation(StoragePath::GetGlobalLocation(), cArchiveFolderName);
        m_last = FileLocation(m_root, cLastFolderName);
        m_next = FileLocation(m_root, cNextFolderName);
        m_buffer = UploadBufferDirectory();
        m_ready = FileLocation(m_buffer, cUploadReadyFolderName);
        ForceDirectoryExistence(m_root);
        ForceDirectoryExistence(m_last);
        ForceDirectoryExistence(m_next);
        SetSettingValueFileLocation(SettingKey(ClientSettingId::UploadBufferDirectory), m_buffer);
        m_state = StateOnDisk();
        if (m_state < e_waitingForArchiveToGoOut) {
            EmptyFolder(m_next);
            m_state = e_waitingToMakeNextArchive;
        }
    } catch (...) {
        // Without its folders the manager waits; the next build makes them again.
        m_state = e_waitingToMakeNextArchive;
    }
}

ArchiveManager::ArchiveState ArchiveManager::StateOnDisk() const {
    const bool temporaryIndex = FileExists(FileLocation(m_next, cIndexTemporaryName));
    const bool archive = FileExists(FileLocation(m_next, cArchiveFileName));
    if (temporaryIndex) return archive ? e_writingArchive : e_collectingFiles;
    if (!FileExists(FileLocation(m_next, cIndexName))) return e_waitingToMakeNextArchive;
    if (archive) return e_submittingArchive;
    return LastArchiveInBuffer() ? e_waitingForArchiveToGoOut : e_archiveWentOut;
}

FileLocation ArchiveManager::LastArchiveFile() const {
    const Stringy name = ReadText(ClientSettingId::ArchiveLastArchive);
    const char* text = name.CString();
    if (!*text || std::strstr(text, "..") || std::strpbrk(text, "/\\")) return FileLocation();
    return FileLocation(m_ready, text);
}

bool ArchiveManager::LastArchiveInBuffer() const {
    const FileLocation file = LastArchiveFile();
    return !file.IsEmpty() && FileExists(file);
}

bool ArchiveManager::IntervalDue(uint64_t computerId) {
    const uint64_t interval = ReadNumberSetting(ClientSettingId::ArchiveIntervalSeconds);
    if (computerId == 0 || interval == 0) return false;
    constexpr __int128 cMicro = 1000000;
    const __int128 shifted = static_cast<__int128>(Instant::Now().Microseconds()) +
                             static_cast<__int128>(interval - computerId % interval) * cMicro;
    const __int128 period = static_cast<__int128>(interval) * cMicro;
    __int128 number = shifted / period;
    if (shifted < 0 && shifted % period != 0) --number;  // rounded down before 1970 too
    const uint32_t stored = static_cast<uint32_t>(number);
    if (stored == ReadNumberSetting(ClientSettingId::ArchiveLastIntervalNumber)) return false;
    SetSettingValueNumeric(SettingKey(ClientSettingId::ArchiveLastIntervalNumber), stored);
    return true;
}

void ArchiveManager::Discard() {
    try {
        EmptyFolder(m_next);
    } catch (...) {
        // What is left is emptied again before the next build.
    }
    m_state = e_waitingToMakeNextArchive;
}

void ArchiveManager::DoWork(uint64_t computerId, UploadManager& uploads, bool uploadPaused) {
    if (computerId == 0) return;
    const Instant now = Instant::Now();
    if (m_lastRun != Instant::Never() && !(now < m_lastRun) &&
        now - m_lastRun < TimeInterval::Seconds(cWorkSpacingSeconds))
        return;
    m_lastRun = now;
    try {
        if (!SettleState()) return;
        if (uploadPaused) return;
        if (ReadNumberSetting(ClientSettingId::ArchiveOperatingMode) != cPeriodicMode) return;
        if (!IntervalDue(computerId)) return;
        if (m_state == e_waitingForArchiveToGoOut) {
            const Stringy name = ReadText(ClientSettingId::ArchiveLastArchive);
            const Stringy progress = uploads.GetUploadProgress();
            if (CompareIgnoreCaseN(progress.CString(), name.CString(), name.GetLength()) == 0) return;
            // A newer archive replaces the one still waiting; Last keeps the
            // state before it, so its changes go out again.
            ForceNonexistence(LastArchiveFile());
            m_state = e_waitingToMakeNextArchive;
        }
        BuildArchive(computerId);
        SubmitArchive();
    } catch (...) {
        // The build has written its event message; the next interval tries again.
        Discard();
    }
}

bool ArchiveManager::SettleState() {
    switch (m_state) {
        case e_collectingFiles:
        case e_writingArchive:
        case e_submittingArchive:
            Discard();
            return true;
        case e_waitingForArchiveToGoOut:
            if (LastArchiveInBuffer()) return true;
            m_state = e_archiveWentOut;
            Resolve();
            return false;
        case e_archiveWentOut:
            Resolve();
            return false;
        case e_waitingToMakeNextArchive:
            return true;
    }
    return true;
}

std::string ArchiveManager::ArchiveNow(uint64_t computerId) {
    if (computerId == 0) return "No valid computer id";
    try {
        if (ReadNumberSetting(ClientSettingId::ArchiveOperatingMode) != cManualMode)
            return "Unable to archive now because ArchiveManager not in Manual Operating Mode";
        if (LastArchiveInBuffer())
            return "Unable to archive now because last archive is still in the UploadManager queue.";
        m_state = e_waitingToMakeNextArchive;
        IntervalDue(computerId);
    } catch (...) {
        // The returned text names the cause.
        return "Unable to archive now; failure while building archive: " + MakeDiagnosticMessage();
    }
    try {
        BuildArchive(computerId);
    } catch (...) {
        // The returned text names the cause.
        const std::string text = "Unable to archive now; failure while building archive: " + MakeDiagnosticMessage();
        Discard();
        return text;
    }
    try {
        SubmitArchive();
    } catch (...) {
        // The returned text names the cause.
        const std::string text = "Unable to archive now; failure while submitting archive: " + MakeDiagnosticMessage();
        Discard();
        return text;
    }
    return "";
}

void ArchiveManager::BuildArchive(uint64_t computerId) {
    try {
        CollectAndWriteArchive(computerId);
    } catch (...) {
        EMsg::DebugMessage(("ArchiveManager: BuildArchive: " + MakeDiagnosticMessage()).c_str());
        try {
            EmptyFolder(m_last);
            EmptyFolder(m_next);
        } catch (const std::exception&) {
            // The next build finds the last index unreadable or stale and starts over.
        }
        m_state = e_waitingToMakeNextArchive;
        throw;
    }
}

void ArchiveManager::CollectAndWriteArchive(uint64_t computerId) {
    ForceDirectoryExistence(m_root);
    ForceDirectoryExistence(m_last);
    ForceDirectoryExistence(m_next);
    EmptyFolder(m_next);

    STDFileList last(STDFileListMode::ClientFilesOnly);
    try {
        ReadSTDFileList(FileLocation(m_last, cIndexName), 0, last);
    } catch (const std::exception&) {
        // No usable record of what went out: every file goes again.
        last.Reset();
        EmptyFolder(m_last);
        EmptyFolder(m_next);
    }

    // The new index: every file of every set under its archive name.
    const std::vector<FileSet> sets = ArchiveSettingsList();
    std::vector<IndexEntry> entries;
    std::unordered_set<std::string> used;
    for (const FileSet& set : sets) {
        for (const FileLocation& file : FilesOfSet(set)) {
            FileItem item;
            if (!item.TryToGet(file) || !item.IsFile()) continue;
            IndexEntry entry;
            entry.location = file;
            entry.url = MakeFileURL(file);
            entry.size = item.Length();
            entry.modified = item.ModificationTime();
            const std::string reduced = ReducedName(file.Name());
            const STDFileItem* before = last.FindByPreHAURL(entry.url);
            if (before) {
                const std::string name(before->Name().CString(), before->Name().GetLength());
                if (HasArchiveNameForm(name, set.name, reduced) && !used.count(name) && !IsReserved(name.c_str()))
                    entry.name = name;
            }
            for (uint64_t n = 0; entry.name.empty(); ++n) {
                const std::string name = set.name + "_" + Decimal(n) + "_" + reduced;
                if (used.count(name) || IsReserved(name.c_str())) continue;
                if (last.FindByName(ConstData(name.c_str()))) continue;
                entry.name = name;
            }
            used.insert(entry.name);
            entries.push_back(std::move(entry));
        }
    }

    // Which files changed: those are copied into Next.
    m_state = e_collectingFiles;
    const uint32_t sendAll = ReadNumberSetting(ClientSettingId::ArchiveSendAll);
    uint64_t archiveSize = 0;
    std::vector<IndexEntry> kept;
    kept.reserve(entries.size());
    for (IndexEntry& entry : entries) {
        const FileLocation copy(m_next, entry.name.c_str());
        try {
            const STDFileItem* before = last.FindByPreHAURL(entry.url);
            bool unchanged = false;
            uint64_t length = 0;
            if (before && WholeSeconds(before->RoundedModificationTime()) == WholeSeconds(entry.modified) &&
                before->Size() == entry.size) {
                FileItem lastCopy;
                if (lastCopy.TryToGet(FileLocation(m_last, before->Name().CString())) && lastCopy.IsFile() &&
                    lastCopy.Length() == entry.size) {
                    entry.sha1 = DigestFile(entry.location, nullptr, length);
                    unchanged = entry.sha1 == before->SHA1();
                }
            }
            if (unchanged) {
                if (sendAll) archiveSize += entry.size;
            } else {
                entry.sha1 = DigestFile(entry.location, &copy, length);
                archiveSize += length;
                entry.size = length;
            }
            kept.push_back(std::move(entry));
        } catch (const std::exception&) {
            EMsg::DebugMessage("ArchiveManager: BuildArchive: error checking or copying file.", entry.location);
            try {
                ForceNonexistence(copy);
            } catch (const std::exception&) {
                // The copy stays behind; Resolve's clean-up removes names the index does not list.
            }
        }
    }

    const uint32_t limit = ReadNumberSetting(ClientSettingId::ArchiveMaxArchiveSize);
    const bool exceeded = archiveSize > limit;
    const Instant now = Instant::Now();
    const FileLocation temporaryIndex(m_next, cIndexTemporaryName);
    WriteWholeFile(temporaryIndex, IndexDocument(computerId, archiveSize, exceeded, sendAll, now, sets, kept),
                   AdviceFileTypes::Text());
    if (exceeded) {
        for (FileLoop loop(m_next); loop.Unfinished(); ++loop) {
            if (loop.Item().IsFile() && !IsReserved(loop.Item().Name())) DeleteFile(loop.Current());
        }
    }
    m_state = e_writingArchive;

    // Encryption as the report settings ask.
    const OptionsManager::ReportEncryption encryption = OptionsManager::The().GetReportEncryption();
    const bool required = encryption == OptionsManager::ReportEncryptionRequired;
    const bool optional = encryption == OptionsManager::ReportEncryptionOptional;
    AutoX509 recipient;
    if (required && !ReportingHooks::The().IsEncryptionCompatible())
        throw ArchiveRefused("Not sending archive; encryption required and server is not compatible.");
    if (required || (optional && ReportingHooks::The().IsEncryptionCompatible())) {
        try {
            recipient = LoadEncryptionCertificate(UnixPlatform::ActionMasthead());
        } catch (const std::exception&) {
            if (required)
                throw ArchiveRefused(
                    "Not sending archive; encryption required and encryption certificate could not be loaded.");
            Log::MakeEntry("Failed to load encryption certificate; sending archive in cleartext.");
        }
    }

    ArchiveContent content{temporaryIndex, now, {}};
    for (IndexEntry& entry : kept) {
        const FileLocation copy(m_next, entry.name.c_str());
        if (FileExists(copy)) {
            content.files.emplace_back(copy, &entry);
            continue;
        }
        if (!sendAll || exceeded) continue;
        const FileLocation sent(m_last, entry.name.c_str());
        if (FileExists(sent)) content.files.emplace_back(sent, &entry);
    }
    const FileLocation archive(m_next, cArchiveFileName);
    try {
        WriteArchiveFile(archive, content, recipient.Get());
    } catch (const OpenSSLError&) {
        if (!optional || !recipient.Get()) throw;
        WriteArchiveFile(archive, content, nullptr);
    }
    MoveFile(temporaryIndex, FileLocation(m_next, cIndexName));
}

void ArchiveManager::SubmitArchive() {
    EMsg::DebugMessage("ArchiveManager: SubmitArchive: submit file.");
    m_state = e_submittingArchive;
    const FileLocation archive(m_next, cArchiveFileName);
    const std::string digest = HashFile(archive, SHA1(), 0).AsHexString();
    ForceDirectoryExistence(m_buffer);
    ForceDirectoryExistence(m_ready);
    // Under the '_' name the upload manager leaves the file alone until it is whole.
    const FileLocation incoming(m_ready, ("_" + digest).c_str());
    ForceMoveFile(archive, incoming);
    SetSettingValueString(SettingKey(ClientSettingId::ArchiveLastArchive), digest.c_str());
    ForceMoveFile(incoming, FileLocation(m_ready, digest.c_str()));
    m_state = e_waitingForArchiveToGoOut;
}

void ArchiveManager::Resolve() {
    try {
        const FileLocation index(m_next, cIndexName);
        if (FileExists(index)) {
            EMsg::DebugMessage("ArchiveManager: Resolve: merging next into last");
            for (FileLoop loop(m_next); loop.Unfinished(); ++loop) {
                if (!loop.Item().IsFile() || IsReserved(loop.Item().Name())) continue;
                ForceMoveFile(loop.Current(), FileLocation(m_last, loop.Item().Name()));
            }
            ForceCopyFile(index, FileLocation(m_last, cIndexName));
            ArchiveCleanupFolder(m_last);
            DeleteFile(index);
        }
        m_state = e_waitingToMakeNextArchive;
    } catch (...) {
        EMsg::DebugMessage("ArchiveManager: Resolve: error, clearing archive");
        try {
            EmptyFolder(m_last);
            EmptyFolder(m_next);
        } catch (const std::exception&) {
            // The next build finds no usable last index and sends every file.
        }
        m_state = e_waitingToMakeNextArchive;
    }
}

void ArchiveManager::ArchiveCleanupFolder(const FileLocation& folder) {
    try {
        const FileLocation index(folder, cIndexName);
        if (!FileExists(index)) return;
        STDFileList list(STDFileListMode::ClientFilesOnly);
        ReadSTDFileList(index, 0, list);
        std::unordered_set<std::string> listed;
        for (uint32_t i = 0; i < list.Count(); ++i) {
            std::string name(list[i].Name().CString(), list[i].Name().GetLength());
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            listed.insert(name);
        }
        for (FileLoop loop(folder); loop.Unfinished(); ++loop) {
            if (!loop.Item().IsFile() || IsReserved(loop.Item().Name())) continue;
            std::string name = loop.Item().Name();
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (!listed.count(name)) DeleteFile(loop.Current());
        }
    } catch (...) {
        // Clean-up is best effort: what stays is removed by a later clean-up.
    }
}
