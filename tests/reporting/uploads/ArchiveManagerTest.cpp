// The archive manager over a storage root and a client file of each test's
// own, with its clock fixed by the test: the state read back from every
// form "Next" and the buffer can have on disk; the index document byte for
// byte, and as Python's email package and our file-list reader read it; the
// copies made only for new and touched files; names reduced and numbered;
// the size limit; the interval of a computer; the refusals of "archive
// now"; encryption (opened again with `openssl cms -decrypt`) and its
// optional fallback; and the buffer folder taken from the storage layout.
// Archives are read back with the archive reader.
#include "reporting/uploads/ArchiveManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/languages/TextToTime.h"
#include "reporting/ReportingHooks.h"
#include "reporting/uploads/ArchiveReader.h"
#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadManager.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/storage/StoragePath.h"
#include "sites/filelists/ReadFileList.h"
#include "sites/filelists/STDFileList.h"
#include "support/MastheadTestPKI.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// 2026-12-27 10:01:39 UTC.
constexpr int64_t cStartSeconds = 1798365699;
SimulatedClock gClock;
Instant AtSeconds(int64_t seconds) { return Instant(seconds * 1000000); }

void Set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(SetSettingValueString(key.c_str(), value.c_str())) << key;
}

std::string Setting(const char* key) {
    char buffer[1024];
    bool found = false;
    if (!GetSettingValueString(key, buffer, sizeof buffer, found)) return "<absent>";
    return buffer;
}

// Gives the file the modification time (whole seconds since 1970).
void Touch(const std::string& path, int64_t seconds) {
    struct utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(0, utime(path.c_str(), &times)) << path;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ArchiveManagerTest : public testconfig::EmptyClientFileTest {
protected:
    ClockOverride m_clock{gClock};
    static void SetUpTestSuite() { InitializeOpenSSL(false); }

    void SetUp() override {
        gClock.SetNow(AtSeconds(cStartSeconds));
    }

    std::string Global() const { return dir / "root/__ZIVData/__Global"; }
    std::string Next() const { return Global() + "/Archive/Next"; }
    std::string Last() const { return Global() + "/Archive/Last"; }
    std::string Ready() const { return Global() + "/Upload/sha1"; }

    // A file of the sets' folder with its content and time.
    std::string File(const std::string& name, const std::string& content, int64_t seconds = cStartSeconds - 3600) {
        const std::string path = m_files + "/" + name;
        WriteWholeFile(path, content);
        Touch(path, seconds);
        return path;
    }
    static void Manual() { Set("_ZIVClient_ArchiveManager_OperatingMode", "2"); }
    // Nothing pending: no archive folders, nothing in the buffer.
    void Idle() const {
        fs::remove_all(Global() + "/Archive");
        fs::remove_all(Ready());
    }

    // The one archive in the buffer; "" when there is none or more.
    std::string BufferedArchive() const {
        std::vector<std::string> names = Names(Ready());
        return names.size() == 1 ? Ready() + "/" + names[0] : "";
    }
    // The archive's entries extracted: name to content.
    std::map<std::string, std::string> Extract(const std::string& archive) {
        const std::string out = dir / ("out" + std::to_string(m_extractions++));
        fs::create_directories(out);
        ArchiveReader(FileLocation(archive.c_str()), FileLocation(out.c_str()), 0);
        std::map<std::string, std::string> entries;
        for (const std::string& name : Names(out)) entries[name] = ReadWholeFile(out + "/" + name);
        return entries;
    }
    // The upload manager sent the archive: it is gone from the buffer.
    void SendBuffered() {
        const std::string archive = BufferedArchive();
        ASSERT_FALSE(archive.empty());
        fs::remove(archive);
    }
    // The next DoWork a minute later, with the upload worker running.
    void WorkLater(ArchiveManager& manager, uint64_t id = 7) {
        gClock.SetNow(gClock.Now() + TimeInterval::Seconds(61));
        manager.DoWork(id, *m_uploads, false);
    }

    static std::string Made(const std::string& path) {
        fs::create_directories(path);
        return path;
    }

    std::string m_files = Made(dir / "files");
    testsupport::StoragePathOverride m_storage{Made(dir / "root")};
    testsupport::LogOverride m_log;
    std::unique_ptr<UploadManager> m_uploads = std::make_unique<UploadManager>(true, FileLocation());
    int m_extractions = 0;
};

TEST_F(ArchiveManagerTest, TheStateIsRecoveredFromEachFormOnDisk) {
    struct Row {
        const char* name;
        std::vector<std::string> next;
        bool inBuffer;
        ArchiveManager::ArchiveState onDisk;
        ArchiveManager::ArchiveState afterStart;
        bool nextKept;
    };
    using S = ArchiveManager;
    const Row rows[] = {
        {"collecting", {"Index.tmp", "set_0_a"}, false, S::e_collectingFiles, S::e_waitingToMakeNextArchive, false},
        {"writing", {"Index.tmp", "Archive.dat"}, false, S::e_writingArchive, S::e_waitingToMakeNextArchive, false},
        {"submitting", {"Index.txt", "Archive.dat"}, true, S::e_submittingArchive, S::e_waitingToMakeNextArchive,
         false},
        {"waiting", {"Index.txt", "set_0_a"}, true, S::e_waitingForArchiveToGoOut, S::e_waitingForArchiveToGoOut,
         true},
        {"went out", {"Index.txt", "set_0_a"}, false, S::e_archiveWentOut, S::e_archiveWentOut, true},
        {"idle", {"set_0_a"}, true, S::e_waitingToMakeNextArchive, S::e_waitingToMakeNextArchive, true},
    };
    const std::string digest(40, 'a');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Global() + "/Archive");
        fs::remove_all(Global() + "/Upload");
        ArchiveManager first;
        ASSERT_TRUE(fs::is_directory(Next()));
        ASSERT_TRUE(fs::is_directory(Last()));
        for (const std::string& name : row.next) WriteWholeFile(Next() + "/" + name, "x");
        Set("__ZIVClient_ArchiveManager_LastArchive", digest);
        fs::create_directories(Ready());
        if (row.inBuffer) WriteWholeFile(Ready() + "/" + digest, "archive");
        EXPECT_EQ(row.onDisk, first.StateOnDisk());

        ArchiveManager restarted;
        EXPECT_EQ(row.afterStart, restarted.State());
        std::vector<std::string> expected = row.nextKept ? row.next : std::vector<std::string>{};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, Names(Next()));
    }
    // A name that could leave the buffer's folder never counts as buffered.
    for (const char* name : {"../sha1/" "aaaa", "x/y", "", "..", "a\\b"}) {
        SCOPED_TRACE(name);
        Set("__ZIVClient_ArchiveManager_LastArchive", name);
        WriteWholeFile(Next() + "/Index.txt", "x");
        ArchiveManager manager;
        EXPECT_EQ(ArchiveManager::e_archiveWentOut, manager.StateOnDisk());
    }
}

// The index of two files, every byte as the format fixes it, then read by
// Python's email package and by our file-list reader.
TEST_F(ArchiveManagerTest, TheIndexDocumentByteForByte) {
    const std::string a = File("a.txt", "alpha\n", 1798300000);    // Sat, 26 Dec 2026 15:46:40 +0000
    const std::string b = File("b-2.log", "bravo!", 1798200000);
    Set("_ZIVClient_ArchiveManager_FileSet-logs", m_files);
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(4242));

    const std::string index = ReadWholeFile(Next() + "/Index.txt");
    auto time = [](int64_t seconds) { return std::string(TimeToText(AtSeconds(seconds), TimeZone()).CString()); };
    auto entry = [&](const std::string& path, const std::string& name, const std::string& content, int64_t seconds) {
        return "\r\n\r\nURL: file:///" + path + "\r\nNAME: " + name + "\r\nSIZE: " + std::to_string(content.size()) +
               "\r\nTYPE: FILE\r\nHASH: " + testsupport::Sha1sum(path) + "\r\nMODIFIED: " + time(seconds) +
               "\r\n\r\n--===";
    };
    const std::string expected = "MIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/x-directory2; boundary=\"===\"\r\n"
                                 "Unique-ID: 4242\r\n"
                                 "Archive-Size: 12\r\n"
                                 "SendAll: 0\r\n"
                                 "Date: Sun, 27 Dec 2026 10:01:39 +0000\r\n"
                                 "FileSet-logs: " + m_files + "\r\n"
                                 "\r\n--===" +
                                 entry(a, "logs_0_a.txt", "alpha\n", 1798300000) +
                                 entry(b, "logs_0_b-2.log", "bravo!", 1798200000) + "--";
    EXPECT_EQ(expected, index);
    EXPECT_EQ("Sat, 26 Dec 2026 15:46:40 +0000", time(1798300000));

    // Python's email package splits it at the boundary into two parts whose
    // headers are the entry's fields.
    const testsupport::ProcessResult python =
        testsupport::RunPython("reporting/uploads/archive_index.py", {Next() + "/Index.txt"});
    ASSERT_EQ(0, python.exitCode);
    EXPECT_EQ("multipart/x-directory2 4242 12 0 " + m_files + "\n" +
                  "logs_0_a.txt|6|FILE|" + testsupport::Sha1sum(a) + "|" + time(1798300000) + "|file:///" + a + "\n" +
                  "logs_0_b-2.log|6|FILE|" + testsupport::Sha1sum(b) + "|" + time(1798200000) + "|file:///" + b +
                  "\n",
              python.output);

    STDFileList list(STDFileListMode::ClientFilesOnly);
    ReadSTDFileList(FileLocation((Next() + "/Index.txt").c_str()), 0, list);
    ASSERT_EQ(2u, list.Count());
    EXPECT_STREQ("logs_0_a.txt", list[0].Name().CString());
    EXPECT_EQ(6u, list[0].Size());
    EXPECT_EQ(testsupport::Sha1sum(a), list[0].SHA1().AsHexString());
    EXPECT_EQ(AtSeconds(1798300000), list[0].UnroundedModificationTime());
    EXPECT_TRUE(list.FindByPreHAURL(URL(ConstData(("file:///" + b).c_str()))));

    // The archive: the index first under its own name, then the copies.
    const std::map<std::string, std::string> entries = Extract(BufferedArchive());
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"Index.txt", index}, {"logs_0_a.txt", "alpha\n"}, {"logs_0_b-2.log", "bravo!"}}),
              entries);
    // Handed over under the SHA-1 of its bytes, which the manager remembers.
    const std::string archive = BufferedArchive();
    EXPECT_EQ(testsupport::Sha1sum(archive), fs::path(archive).filename().string());
    EXPECT_EQ(fs::path(archive).filename().string(), Setting("__ZIVClient_ArchiveManager_LastArchive"));
    EXPECT_EQ(ArchiveManager::e_waitingForArchiveToGoOut, manager.State());
}

// Once an archive went out, the next one carries only what changed: a file
// whose time moved is copied again though its content is the same.
TEST_F(ArchiveManagerTest, OnlyNewAndTouchedFilesAreCopied) {
    const std::string a = File("a.txt", "same");
    File("b.txt", "same too");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ((std::vector<std::string>{"Index.txt", "s_0_a.txt", "s_0_b.txt"}), Names(Next()));
    SendBuffered();
    WorkLater(manager);  // resolves: Next merged into Last
    EXPECT_EQ(ArchiveManager::e_waitingToMakeNextArchive, manager.State());
    EXPECT_EQ((std::vector<std::string>{"Index.txt", "s_0_a.txt", "s_0_b.txt"}), Names(Last()));
    EXPECT_EQ((std::vector<std::string>{}), Names(Next()));

    // Nothing changed: the index alone, size 0.
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ((std::vector<std::string>{"Index.txt"}), Names(Next()));
    EXPECT_NE(std::string::npos, ReadWholeFile(Next() + "/Index.txt").find("\r\nArchive-Size: 0\r\n"));
    EXPECT_EQ((std::vector<std::string>{"Index.txt"}), [&] {
        std::vector<std::string> names;
        for (const auto& [name, content] : Extract(BufferedArchive())) names.push_back(name);
        return names;
    }());
    SendBuffered();
    WorkLater(manager);

    Touch(a, cStartSeconds - 60);
    File("c.txt", "new");
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ((std::vector<std::string>{"Index.txt", "s_0_a.txt", "s_0_c.txt"}), Names(Next()));
    const std::map<std::string, std::string> entries = Extract(BufferedArchive());
    EXPECT_EQ(3u, entries.size());
    EXPECT_EQ("same", entries.at("s_0_a.txt"));
    EXPECT_NE(std::string::npos, ReadWholeFile(Next() + "/Index.txt").find("\r\nArchive-Size: 7\r\n"));
    // A removed file leaves Last at the next merge.
    fs::remove(m_files + "/b.txt");
    SendBuffered();
    WorkLater(manager);
    ASSERT_EQ("", manager.ArchiveNow(7));
    SendBuffered();
    WorkLater(manager);
    EXPECT_EQ((std::vector<std::string>{"Index.txt", "s_0_a.txt", "s_0_c.txt"}), Names(Last()));
}

// SendAll carries the unchanged files too, from Last, and counts them.
TEST_F(ArchiveManagerTest, SendAllCarriesTheLastCopies) {
    File("a.txt", "12345");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    SendBuffered();
    WorkLater(manager);
    Set("_ZIVClient_ArchiveManager_SendAll", "1");
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ((std::vector<std::string>{"Index.txt"}), Names(Next()));
    const std::string index = ReadWholeFile(Next() + "/Index.txt");
    EXPECT_NE(std::string::npos, index.find("\r\nArchive-Size: 5\r\nSendAll: 1\r\n"));
    EXPECT_EQ("12345", Extract(BufferedArchive()).at("s_0_a.txt"));
}

TEST_F(ArchiveManagerTest, ReducedNamesAreNumberedAndKept) {
    File("a b.txt", "one");
    File("ab.txt", "two");
    File("x\xC3\xA9~(1).dat", "three");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    const std::map<std::string, std::string> first = Extract(BufferedArchive());
    EXPECT_EQ("one", first.at("s_0_ab.txt"));
    EXPECT_EQ("two", first.at("s_1_ab.txt"));
    EXPECT_EQ("three", first.at("s_0_x1.dat"));
    SendBuffered();
    WorkLater(manager);

    // The first file goes; the second keeps its name and number, and a new
    // one takes the lowest number no index uses.
    fs::remove(m_files + "/a b.txt");
    File("a-b.txt", "four");
    File("a_b.txt", "five");
    ASSERT_EQ("", manager.ArchiveNow(7));
    STDFileList list(STDFileListMode::ClientFilesOnly);
    ReadSTDFileList(FileLocation((Next() + "/Index.txt").c_str()), 0, list);
    std::map<std::string, std::string> names;
    for (uint32_t i = 0; i < list.Count(); ++i)
        names[fs::path(ResolveFileURL(list[i].PreHAURL()).FullPathName()).filename().string()] =
            list[i].Name().CString();
    EXPECT_EQ((std::map<std::string, std::string>{{"a-b.txt", "s_0_a-b.txt"},
                                                  {"a_b.txt", "s_2_ab.txt"},
                                                  {"ab.txt", "s_1_ab.txt"},
                                                  {"x\xC3\xA9~(1).dat", "s_0_x1.dat"}}),
              names);
}

TEST_F(ArchiveManagerTest, AnArchiveAboveTheLimitCarriesTheIndexAlone) {
    File("a.txt", std::string(600, 'a'));
    File("b.txt", std::string(500, 'b'));
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Set("_ZIVClient_ArchiveManager_MaxArchiveSize", "1099");
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    const std::string index = ReadWholeFile(Next() + "/Index.txt");
    EXPECT_NE(std::string::npos, index.find("\r\nArchive-Size: 1100\r\nMaxArchiveSize: Exceeded\r\nSendAll: 0\r\n"));
    EXPECT_NE(std::string::npos, index.find("NAME: s_0_b.txt"));
    const std::map<std::string, std::string> entries = Extract(BufferedArchive());
    EXPECT_EQ((std::map<std::string, std::string>{{"Index.txt", index}}), entries);
    EXPECT_EQ((std::vector<std::string>{"Index.txt"}), Names(Next()));

    // At the limit itself the files go.
    SendBuffered();
    WorkLater(manager);
    fs::remove_all(Last());  // forget what went, so both count again
    Set("_ZIVClient_ArchiveManager_MaxArchiveSize", "1100");
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ(std::string::npos, ReadWholeFile(Next() + "/Index.txt").find("MaxArchiveSize"));
    EXPECT_EQ(3u, Extract(BufferedArchive()).size());
}

int RefuseBadFile(const char* path, int flags, mode_t mode) {
    if (std::string(path).find("/files/bad.txt") != std::string::npos) {
        errno = EIO;
        return -1;
    }
    return FileSystemCalls::Real().Open(path, flags, mode);
}

// A file that cannot be read is named in an event message and left out;
// the others go.
TEST_F(ArchiveManagerTest, AnUnreadableFileIsLeftOut) {
    const std::string events = dir / "events.txt";
    testsupport::EMsgOverride eventMessages(4294967295u, events);
    File("bad.txt", "unreadable");
    File("good.txt", "fine");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Manual();
    ArchiveManager manager;
    {
        FileSystemCallsOverride calls;
        calls.Calls().Open = &RefuseBadFile;
        ASSERT_EQ("", manager.ArchiveNow(7));
    }
    EXPECT_EQ((std::vector<std::string>{"Index.txt", "s_0_good.txt"}), Names(Next()));
    const std::string log = ReadWholeFile(events);
    EXPECT_NE(std::string::npos,
              log.find("ArchiveManager: BuildArchive: error checking or copying file. (" + m_files + "/bad.txt)"))
        << log;
    EXPECT_NE(std::string::npos, log.find("ArchiveManager: SubmitArchive: submit file.")) << log;
    const std::map<std::string, std::string> entries = Extract(BufferedArchive());
    EXPECT_EQ(2u, entries.size());
    EXPECT_EQ("fine", entries.at("s_0_good.txt"));
    // Without a digest it is not listed either, so it counts as new next time.
    EXPECT_EQ(std::string::npos, entries.at("Index.txt").find("bad.txt"));
}

// Computer 100's hourly intervals begin 100 seconds past every hour.
TEST_F(ArchiveManagerTest, IntervalsOfAComputerBeginAtItsOwnSecond) {
    Set("_ZIVClient_ArchiveManager_OperatingMode", "1");
    Set("_ZIVClient_ArchiveManager_IntervalSeconds", "3600");
    const int64_t hour = 1798365600;  // 10:00:00 UTC
    struct Row {
        int64_t at;
        bool due;
    };
    const Row rows[] = {
        {hour + 99, true},  // the first number always differs from the stored 0
        {hour + 100, true},  {hour + 3600 + 99, false}, {hour + 3600 + 100, true},
        {hour + 7199, false}, {hour + 7300, true},
    };
    std::string number;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at - hour);
        gClock.SetNow(AtSeconds(row.at));
        Idle();
        ArchiveManager manager;
        manager.DoWork(100, *m_uploads, false);
        const std::string now = Setting("__ZIVClient_ArchiveManager_LastIntervalNumber");
        EXPECT_EQ(row.due, now != number) << now << " after " << number;
        EXPECT_EQ(row.due, !BufferedArchive().empty()) << "an archive only when due";
        number = now;
    }
    // An id of 0 and a paused upload worker build nothing, and within the
    // minute after a run nothing is done.
    gClock.SetNow(AtSeconds(hour + 10840));
    Idle();
    ArchiveManager manager;
    manager.DoWork(0, *m_uploads, false);
    manager.DoWork(100, *m_uploads, true);
    EXPECT_EQ(number, Setting("__ZIVClient_ArchiveManager_LastIntervalNumber"));
    gClock.SetNow(AtSeconds(hour + 10899));
    manager.DoWork(100, *m_uploads, false);
    EXPECT_EQ(number, Setting("__ZIVClient_ArchiveManager_LastIntervalNumber"));
    EXPECT_TRUE(BufferedArchive().empty());
    gClock.SetNow(AtSeconds(hour + 10900));
    manager.DoWork(100, *m_uploads, false);
    EXPECT_FALSE(BufferedArchive().empty());
}

// A due archive replaces the one waiting in the buffer, unless the upload
// manager reports sending it.
TEST_F(ArchiveManagerTest, ANewIntervalReplacesAWaitingArchive) {
    File("a.txt", "a");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Set("_ZIVClient_ArchiveManager_OperatingMode", "1");
    Set("_ZIVClient_ArchiveManager_IntervalSeconds", "60");
    ArchiveManager manager;
    manager.DoWork(7, *m_uploads, false);
    const std::string first = BufferedArchive();
    ASSERT_FALSE(first.empty());
    const std::string name = fs::path(first).filename().string();
    m_uploads->SetUploadProgress(Stringy((name.substr(0, 40) + ": 200 of 900 bytes in 1 seconds").c_str()));
    File("b.txt", "b");
    WorkLater(manager);
    EXPECT_EQ(first, BufferedArchive()) << "being sent: kept";
    m_uploads->SetUploadProgress(Stringy("someotherfile: 1 of 2 bytes"));
    WorkLater(manager);
    const std::string second = BufferedArchive();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // Last was never updated, so the replacement carries both files.
    EXPECT_EQ(3u, Extract(second).size());
}

TEST_F(ArchiveManagerTest, ArchiveNowRefusals) {
    ArchiveManager manager;
    EXPECT_EQ("No valid computer id", manager.ArchiveNow(0));
    for (const char* mode : {"0", "1", "3"}) {
        SCOPED_TRACE(mode);
        Set("_ZIVClient_ArchiveManager_OperatingMode", mode);
        EXPECT_EQ("Unable to archive now because ArchiveManager not in Manual Operating Mode", manager.ArchiveNow(7));
    }
    EXPECT_TRUE(BufferedArchive().empty());
    Manual();
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ("Unable to archive now because last archive is still in the UploadManager queue.",
              manager.ArchiveNow(7));
    SendBuffered();
    EXPECT_EQ("", manager.ArchiveNow(7)) << "gone from the buffer: a new one may be made";
    // The interval test ran (its number stored) though its answer is unused.
    EXPECT_NE("0", Setting("__ZIVClient_ArchiveManager_LastIntervalNumber"));
}

// Set names: decoded, and refused when they could name a path or a
// reserved file.
TEST_F(ArchiveManagerTest, FileSetNames) {
    File("a.txt", "a");
    Set("_ZIVClient_ArchiveManager_FileSet-my%20set", m_files);
    Set("_ZIVClient_ArchiveManager_FileSet-_hidden", m_files);
    Set("_ZIVClient_ArchiveManager_FileSet-a%2Fb", m_files);
    Set("_ZIVClient_ArchiveManager_FileSet-up..", m_files);
    Set("_ZIVCLIENT_ARCHIVEMANAGER_FILESET-upper", m_files + "/*.txt");
    Set("_ZIVClient_ArchiveManager_FileSet-", m_files);
    Set("_ZIVClient_ArchiveManager_FileSet-" + std::string(101, 'n'), m_files);
    Set("_ZIVClient_ArchiveManager_FileSet-" + std::string(100, 'm'), m_files + "/a.*");
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    std::vector<std::string> names;
    for (const auto& [name, content] : Extract(BufferedArchive())) names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"Index.txt", std::string(100, 'm') + "_0_a.txt", "my set_0_a.txt",
                                        "upper_0_a.txt"}),
              names);
    const std::string index = ReadWholeFile(Next() + "/Index.txt");
    EXPECT_NE(std::string::npos, index.find("\r\nFileSet-my set: " + m_files + "\r\n"));
    EXPECT_EQ(std::string::npos, index.find("hidden"));
    EXPECT_EQ(std::string::npos, index.find("a/b"));
}

// Encryption by the report setting: refused, opened again by openssl, or
// (optional) sent in cleartext when the certificate cannot be had.
class ArchiveEncryptionTest : public ArchiveManagerTest {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new mastheadtest::MastheadPKI();
        pki->Owner("owner", "action", mastheadtest::MastheadPKI::StandardOwnerSubject());
        pki->PKI().MakeKey("encryption", true);
        pki->PKI().Issue("encryption", "/CN=Archive Encryption", "owner", cryptotest::cLeaf, 40);
        const std::string pem = ReadWholeFile(pki->PKI().Pem("encryption"));
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(),
                                               {{"text/plain", "Encryption-Certificate", pem}}),
                  "owner", {"owner", "action"}, "masthead");
        // A certificate whose key (EC) the envelope cannot encrypt to.
        pki->PKI().Issue("eckey", "/CN=Archive Encryption EC", "owner", cryptotest::cLeaf, 41);
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(),
                                               {{"text/plain", "Encryption-Certificate",
                                                 ReadWholeFile(pki->PKI().Pem("eckey"))}}),
                  "owner", {"owner", "action"}, "ecmasthead");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        ArchiveManagerTest::SetUp();
        File("a.txt", "secret");
        Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
        Manual();
    }
    std::string LogText() const {
        std::string text;
        for (const std::string& name : Names(Global() + "/Logs")) text += ReadWholeFile(Global() + "/Logs/" + name);
        return text;
    }

    static mastheadtest::MastheadPKI* pki;
    AutoX509 m_root = pki->Load("root");
    TrustAnchorOverride m_anchor{m_root};
    HookOverride<ReportingHooks> m_hooks;
};

mastheadtest::MastheadPKI* ArchiveEncryptionTest::pki = nullptr;

bool Compatible() { return true; }

TEST_F(ArchiveEncryptionTest, RequiredEncryptionOpensWithOpenSSL) {
    testsupport::ActionMastheadPathOverride masthead(pki->Path("masthead"));
    Set("_ZIVClient_Report_Encryption", "Required");
    ArchiveManager manager;
    EXPECT_EQ("Unable to archive now; failure while building archive: Not sending archive; encryption required and "
              "server is not compatible.",
              manager.ArchiveNow(7));
    EXPECT_TRUE(BufferedArchive().empty());
    EXPECT_EQ((std::vector<std::string>{}), Names(Next()));

    m_hooks.Hooks().IsEncryptionCompatible = &Compatible;
    ASSERT_EQ("", manager.ArchiveNow(7));
    const std::string archive = BufferedArchive();
    EXPECT_EQ(std::string("##SE001\0", 8), ReadWholeFile(archive).substr(0, 8));
    WriteWholeFile(pki->Path("archive.se"), ReadWholeFile(archive));
    pki->PKI().Run("tail -c +9 archive.se | openssl cms -decrypt -inform DER -recip encryption.pem -inkey "
                   "encryption.key -out archive.sc");
    EXPECT_EQ("##SC001", ReadWholeFile(pki->Path("archive.sc")).substr(0, 7));
    EXPECT_EQ("secret", Extract(pki->Path("archive.sc")).at("s_0_a.txt"));
}

TEST_F(ArchiveEncryptionTest, OptionalEncryptionFallsBackToCleartext) {
    testsupport::ActionMastheadPathOverride masthead(dir / "no-masthead");
    m_hooks.Hooks().IsEncryptionCompatible = &Compatible;
    Set("_ZIVClient_Report_Encryption", "required");
    ArchiveManager manager;
    EXPECT_EQ("Unable to archive now; failure while building archive: Not sending archive; encryption required and "
              "encryption certificate could not be loaded.",
              manager.ArchiveNow(7));

    Set("_ZIVClient_Report_Encryption", "optional");
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ("##SC001", ReadWholeFile(BufferedArchive()).substr(0, 7));
    EXPECT_EQ("secret", Extract(BufferedArchive()).at("s_0_a.txt"));
    EXPECT_NE(std::string::npos, LogText().find("Failed to load encryption certificate; sending archive in cleartext."));
    SendBuffered();

    // Optional with a server that does not take encryption: cleartext, nothing logged.
    m_hooks.Hooks().IsEncryptionCompatible = ReportingHooks::Defaults().IsEncryptionCompatible;
    testsupport::ActionMastheadPathOverride real(pki->Path("masthead"));
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ("##SC001", ReadWholeFile(BufferedArchive()).substr(0, 7));
}

// A crypto-library failure while writing: optional writes the archive
// again in cleartext, required fails the build with the library's text.
TEST_F(ArchiveEncryptionTest, OptionalEncryptionRewritesWhenTheEnvelopeFails) {
    testsupport::ActionMastheadPathOverride masthead(pki->Path("ecmasthead"));
    m_hooks.Hooks().IsEncryptionCompatible = &Compatible;
    Set("_ZIVClient_Report_Encryption", "required");
    ArchiveManager manager;
    const std::string refused = manager.ArchiveNow(7);
    EXPECT_EQ(0u, refused.find("Unable to archive now; failure while building archive: ")) << refused;
    EXPECT_NE(std::string::npos, refused.find("PKCS7AddRecipientFailed")) << refused;
    EXPECT_TRUE(BufferedArchive().empty());

    Set("_ZIVClient_Report_Encryption", "optional");
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ("##SC001", ReadWholeFile(BufferedArchive()).substr(0, 7));
    EXPECT_EQ("secret", Extract(BufferedArchive()).at("s_0_a.txt"));
}

TEST_F(ArchiveManagerTest, CleanupKeepsListedAndReservedFiles) {
    const std::string folder = dir / "clean";
    fs::create_directories(folder);
    for (const char* name : {"S_0_A.TXT", "s_1_b.txt", "stray", "_keep", "Archive.dat", "INDEX.TMP"})
        WriteWholeFile(folder + "/" + name, "x");
    ArchiveManager::ArchiveCleanupFolder(FileLocation(folder.c_str()));
    EXPECT_EQ(6u, Names(folder).size()) << "no index: nothing deleted";

    File("a.txt", "a");
    File("b.txt", "b");
    Set("_ZIVClient_ArchiveManager_FileSet-s", m_files);
    Manual();
    ArchiveManager manager;
    ASSERT_EQ("", manager.ArchiveNow(7));
    fs::copy_file(Next() + "/Index.txt", folder + "/Index.txt");
    ArchiveManager::ArchiveCleanupFolder(FileLocation(folder.c_str()));
    EXPECT_EQ((std::vector<std::string>{"Archive.dat", "INDEX.TMP", "Index.txt", "S_0_A.TXT", "_keep"}), Names(folder))
        << "s_1_b.txt is not listed (s_0_b.txt is)";
    WriteWholeFile(folder + "/s_9_c.txt", "x");
    WriteWholeFile(folder + "/Index.txt", "not an index");
    ArchiveManager::ArchiveCleanupFolder(FileLocation(folder.c_str()));
    EXPECT_EQ(6u, Names(folder).size()) << "an unreadable index ends it quietly";
}

// The buffer is the storage layout's, the same folder the upload manager
// sends from, and the setting says so.
TEST_F(ArchiveManagerTest, TheBufferIsTheStorageLayoutsUploadFolder) {
    Manual();
    ArchiveManager manager;
    EXPECT_EQ(Global() + "/Upload", Setting("_ZIVClient_UploadManager_BufferDirectory"));
    EXPECT_STREQ(m_uploads->BufferDirectory().FullPathName(), (Global() + "/Upload").c_str());
    ASSERT_EQ("", manager.ArchiveNow(7));
    EXPECT_EQ(Ready() + "/" + Setting("__ZIVClient_ArchiveManager_LastArchive"), BufferedArchive());
    EXPECT_FALSE(fs::exists("/var/opt/ZIVClient/__ZIVData/__Global/Upload/sha1/" +
                            Setting("__ZIVClient_ArchiveManager_LastArchive")));
}

}  // namespace
