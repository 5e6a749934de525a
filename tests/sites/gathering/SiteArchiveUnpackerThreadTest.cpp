// Unpacking full and difference archives into a staging directory: the
// relay's archives staged whole, its damaged archive (bad-sha1 fault)
// staging nothing, difference entries rebuilt from the site directory, and
// the entries that must be deleted while the others are kept: a bad
// difference instruction, a missing current file, a name that climbs out of
// the staging directory or names a directory, a record header that ends the
// unpacking. The unpacking of an archive while it arrives against the plain
// unpacking of the finished file, on seeded random splits of the writes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/errors/DebuggableException.h"
#include "sites/gathering/ArrivingArchiveUnpacker.h"
#include "sites/gathering/ArrivingFileReader.h"
#include "sites/gathering/SiteArchiveUnpacker.h"
#include "support/HexText.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

std::string Sha1Hex(const std::string& bytes) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData(bytes));
    return hash.Value().AsHexString();
}

std::string BaseName(const FileLocation& location) {
    std::string path = location.FullPathName();
    return path.substr(path.rfind('/') + 1);
}

// Keeps an entry when its name is listed with that SHA-1, as the file list does.
class ListedCheck : public StagedEntryCheck {
public:
    explicit ListedCheck(std::map<std::string, std::string> listed) : m_listed(std::move(listed)) {}
    bool Accept(const FileLocation& target, const OpenSSLHashValue& sha1) override {
        seen.push_back(BaseName(target));
        auto found = m_listed.find(BaseName(target));
        return found != m_listed.end() && found->second == sha1.AsHexString();
    }
    std::vector<std::string> seen;

private:
    std::map<std::string, std::string> m_listed;
};

std::set<std::string> Staged(const std::string& directory) {
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

// An archive written by the relay's own Python writer; entries are given as
// (name, hexadecimal data) and the records follow in order.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& tail = "") {
    std::string list;
    for (const auto& [name, data] : entries) {
        list += "('" + name + "', 'Sat, 26 Dec 2026 12:00:00 +0000', bytes.fromhex('" + testsupport::Hex(data) + "')),";
    }
    std::string script = "import sys; sys.path.insert(0, '" + std::string(ZIV_TEST_SOURCE_DIR) +
                         "/relay'); import archive; plain = b''.join(archive.record(*e) for e in [" + list +
                         "]) + bytes.fromhex('" + testsupport::Hex(tail) + "');"
                         " open('" + path + "', 'wb').write(archive.container(plain))";
    ASSERT_EQ(0, testsupport::RunCommand(std::string(ZIV_PYTHON) + " -c " + testsupport::ShellQuote(script)).exitCode);
}

class SiteArchiveUnpackerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::RelaySite site;
        site.name = "Content";
        site.path = "content";
        site.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", std::string(9000, 'a')}, {"b.txt", "b\n"}}, ""},
                         testsupport::RelayVersion{2, {}, {{"a.zkm", std::string(4000, 'a') + "edited" +
                                                                         std::string(5000, 'a')},
                                                           {"b.txt", "b\n"}, {"c.bin", std::string(70000, 'c')},
                                                           {"r.bin", "", "FILE", 100000, 5}},
                                                   ""}};
        relay = new testsupport::TestRelay({site});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }
    void SetUp() override {
        relay->SetFaults("Content", {});
        mkdir((m_dir / "Get").c_str(), 0755);
        mkdir((m_dir / "site").c_str(), 0755);
    }

    std::map<std::string, std::string> Listed(uint32_t version) {
        std::map<std::string, std::string> listed;
        for (const char* name : {"a.zkm", "b.txt", "c.bin", "r.bin"}) {
            std::string path = relay->Published("sites/content/files/" + std::to_string(version) + "/" + name);
            if (testsupport::PathExists(path)) listed[name] = Sha1Hex(testsupport::ReadWholeFile(path));
        }
        return listed;
    }
    // The body of a GET from the relay (after its header block).
    std::string Fetch(const std::string& path) {
        std::string answer = relay->Get(path);
        return answer.substr(answer.find("\r\n\r\n") + 4);
    }
    FileLocation Staging() { return FileLocation((m_dir / "Get").c_str()); }

    static testsupport::TestRelay* relay;
    testsupport::TempDir m_dir;
};

testsupport::TestRelay* SiteArchiveUnpackerTest::relay = nullptr;

TEST_F(SiteArchiveUnpackerTest, FullArchiveStagesTheListedFiles) {
    testsupport::WriteWholeFile(m_dir / "Get/__TempUpdateFilename", Fetch("/sites/content/fullsite/2"));
    ListedCheck check(Listed(2));
    SiteArchiveUnpacker unpacker(Staging(), 1 << 20);
    EXPECT_EQ(4u, unpacker.ExtractFiles(FileLocation((m_dir / "Get/__TempUpdateFilename").c_str()), check));
    EXPECT_EQ((std::set<std::string>{"__TempUpdateFilename", "a.zkm", "b.txt", "c.bin", "r.bin"}),
              Staged(m_dir / "Get"));
    EXPECT_EQ(100000u, testsupport::ReadWholeFile(m_dir / "Get/r.bin").size());
    EXPECT_EQ(std::string(70000, 'c'), testsupport::ReadWholeFile(m_dir / "Get/c.bin"));
}

TEST_F(SiteArchiveUnpackerTest, DamagedArchiveStagesNothing) {
    relay->SetFaults("Content", {"bad-sha1"});
    testsupport::WriteWholeFile(m_dir / "archive", Fetch("/sites/content/fullsite/2"));
    ListedCheck check(Listed(2));
    SiteArchiveUnpacker unpacker(Staging(), 1 << 20);
    EXPECT_EQ(0u, unpacker.ExtractFiles(FileLocation((m_dir / "archive").c_str()), check));
    EXPECT_EQ(4u, check.seen.size());
    EXPECT_TRUE(Staged(m_dir / "Get").empty());
}

TEST_F(SiteArchiveUnpackerTest, DifferenceArchiveRebuildsFromTheSiteDirectory) {
    testsupport::WriteWholeFile(m_dir / "site/a.zkm", testsupport::ReadWholeFile(
                                                          relay->Published("sites/content/files/1/a.zkm")));
    testsupport::WriteWholeFile(m_dir / "archive", Fetch("/sites/content/diff/2/1"));
    ListedCheck check(Listed(2));
    SiteArchiveUnpacker unpacker(Staging(), 1 << 20);
    EXPECT_EQ(3u, unpacker.ApplyDiffFile(FileLocation((m_dir / "archive").c_str()),
                                         FileLocation((m_dir / "site").c_str()), check));
    EXPECT_EQ((std::set<std::string>{"a.zkm", "c.bin", "r.bin"}), Staged(m_dir / "Get"));
    EXPECT_EQ(testsupport::ReadWholeFile(relay->Published("sites/content/files/2/a.zkm")),
              testsupport::ReadWholeFile(m_dir / "Get/a.zkm"));
}

TEST_F(SiteArchiveUnpackerTest, BadEntriesAreDeletedAndTheOthersKept) {
    const std::string old = "0123456789abcdef";
    testsupport::WriteWholeFile(m_dir / "site/x.zkm", old);
    testsupport::WriteWholeFile(m_dir / "site/y.zkm", old);
    const std::string good = "good file";
    const std::string rebuilt = "abcdeXYZ";
    // Unknown opcode 0x31; an operand past its entry; a missing current
    // file; a name that tries to leave the staging directory (conditioned
    // to its last component).
    WriteArchive(m_dir / "archive", {{"__DIF_x.zkm", testsupport::Unhex("210a4105") + testsupport::Unhex("1103") + "XYZ"},
                                     {"__dif_y.zkm", testsupport::Unhex("210a3105")},
                                     {"__dif_z.zkm", testsupport::Unhex("4101")},
                                     {"__dif_w.zkm", testsupport::Unhex("4404")},
                                     {"../../escape.txt", good},
                                     {"..", good},
                                     {"sub", good},
                                     {"plain.txt", good}},
                 "_" + std::string(1, '\0'));
    // An empty directory of an entry's name is neither written nor removed.
    mkdir((m_dir / "Get/sub").c_str(), 0755);
    ListedCheck check({{"x.zkm", Sha1Hex(rebuilt)}, {"y.zkm", Sha1Hex("")}, {"z.zkm", Sha1Hex("0")},
                       {"w.zkm", Sha1Hex("0123")}, {"escape.txt", Sha1Hex(good)}, {"plain.txt", Sha1Hex(good)}});
    SiteArchiveUnpacker unpacker(Staging(), 1 << 20);
    EXPECT_EQ(3u, unpacker.ApplyDiffFile(FileLocation((m_dir / "archive").c_str()),
                                         FileLocation((m_dir / "site").c_str()), check));
    EXPECT_EQ((std::set<std::string>{"escape.txt", "plain.txt", "sub", "x.zkm"}), Staged(m_dir / "Get"));
    EXPECT_EQ(rebuilt, testsupport::ReadWholeFile(m_dir / "Get/x.zkm"));
    EXPECT_FALSE(testsupport::PathExists(m_dir / "escape.txt"));
    // The failing entries never reached the check.
    EXPECT_EQ((std::vector<std::string>{"x.zkm", "escape.txt", "plain.txt"}), check.seen);
}

TEST_F(SiteArchiveUnpackerTest, BadRecordEndsTheUnpackingAndKeepsWhatCameBefore) {
    WriteArchive(m_dir / "archive", {{"first.txt", "one"}}, "x");
    ListedCheck check({{"first.txt", Sha1Hex("one")}});
    SiteArchiveUnpacker unpacker(Staging(), 1 << 20);
    EXPECT_THROW(unpacker.ExtractFiles(FileLocation((m_dir / "archive").c_str()), check), FormatError);
    EXPECT_EQ((std::set<std::string>{"first.txt"}), Staged(m_dir / "Get"));

    // A container above the limit the signed list allows is refused.
    WriteArchive(m_dir / "big", {{"big.bin", std::string(5000, 'b')}}, "_" + std::string(1, '\0'));
    SiteArchiveUnpacker strict(Staging(), 1000);
    EXPECT_ANY_THROW(strict.ExtractFiles(FileLocation((m_dir / "big").c_str()), check));
    EXPECT_FALSE(testsupport::PathExists(m_dir / "Get/big.bin"));
}

// Writes bytes into path as a download does, through a stdio stream flushed
// after each piece of a seeded random length, stopping after count bytes.
void WriteInPieces(const std::string& path, const std::string& bytes, size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min<size_t>(count - done, 1 + random() % 70000);
        ASSERT_EQ(piece, std::fwrite(bytes.data() + done, 1, piece, file));
        std::fflush(file);
        done += piece;
    }
    std::fclose(file);
}

std::map<std::string, std::string> StagedContents(const std::string& directory) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : Staged(directory)) contents[name] = testsupport::ReadWholeFile(directory + "/" + name);
    return contents;
}

TEST(ArrivingFileReader, ReadsWhatArrivesInAnySplitUntilTheWriterEnds) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        testsupport::TempDir dir;
        std::mt19937 random(seed);
        std::string bytes(random() % 300000, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        const std::string path = dir / "arriving";
        ArrivingFileReader reader(FileLocation(path.c_str()));
        // The writer makes the file only after the reader has begun to wait.
        std::thread writer([&] {
            WriteInPieces(path, bytes, bytes.size(), seed);
            reader.End(true);
        });
        std::string read;
        std::vector<byte> room(1 + random() % 100000);
        while (!reader.Finished()) {
            Buffer buffer(Data(room.data(), 1 + static_cast<uint32_t>(random() % room.size())));
            reader >> buffer;
            read.append(reinterpret_cast<const char*>(room.data()), buffer.UsedLength());
        }
        writer.join();
        EXPECT_EQ(read.size(), bytes.size());
        EXPECT_TRUE(read == bytes);
        EXPECT_EQ(reader.Position(), bytes.size());
    }
}

TEST(ArrivingFileReader, AWriterThatStopsShortOrStartsOverEndsTheReading) {
    testsupport::TempDir dir;
    const std::string path = dir / "arriving";
    byte room[64];
    {
        // Stopped short: what was written is read, then the reading fails.
        testsupport::WriteWholeFile(path, std::string(50, 'x'));
        ArrivingFileReader reader(FileLocation(path.c_str()));
        reader.End(false);
        Buffer buffer(Data(room, sizeof room));
        reader >> buffer;
        EXPECT_EQ(50u, buffer.UsedLength());
        EXPECT_FALSE(reader.Finished());
        EXPECT_THROW(reader >> buffer, ArrivalCutShort);
    }
    {
        // Started over: the file became shorter than what was read.
        testsupport::WriteWholeFile(path, std::string(60, 'y'));
        ArrivingFileReader reader(FileLocation(path.c_str()));
        Buffer buffer(Data(room, sizeof room));
        reader >> buffer;
        EXPECT_EQ(60u, buffer.UsedLength());
        testsupport::WriteWholeFile(path, std::string(10, 'z'));
        Buffer again(Data(room, sizeof room));
        EXPECT_THROW(reader >> again, ArrivalStartedOver);
    }
    {
        // A writer that never made the file, and one that ended whole.
        ArrivingFileReader missing(FileLocation((dir / "never").c_str()));
        missing.End(false);
        Buffer buffer(Data(room, sizeof room));
        EXPECT_THROW(missing >> buffer, ArrivalCutShort);
        ArrivingFileReader empty(FileLocation((dir / "never").c_str()));
        empty.End(true);
        EXPECT_TRUE(empty.Finished());
        empty >> buffer;
        EXPECT_EQ(0u, buffer.UsedLength());
    }
}

// The archive unpacked as it arrives stages what the plain unpacking of the
// finished file stages; a download cut anywhere leaves only whole, listed
// entries and asks for the plain unpacking, which then stages the rest.
TEST_F(SiteArchiveUnpackerTest, ArrivingArchiveStagesWhatThePlainUnpackingStages) {
    const std::string archive = Fetch("/sites/content/fullsite/2");
    mkdir((m_dir / "plain").c_str(), 0755);
    ListedCheck plainCheck(Listed(2));
    SiteArchiveUnpacker plain(FileLocation((m_dir / "plain").c_str()), 1 << 20);
    testsupport::WriteWholeFile(m_dir / "archive", archive);
    ASSERT_EQ(4u, plain.ExtractFiles(FileLocation((m_dir / "archive").c_str()), plainCheck));
    const std::map<std::string, std::string> expected = StagedContents(m_dir / "plain");
    const std::string temporary = m_dir / "Get/__TempUpdateFilename";
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        for (bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << seed << (cut ? " cut" : " whole"));
            testsupport::RunCommand("rm -rf '" + m_dir / "Get" + "' && mkdir '" + m_dir / "Get" + "'");
            std::mt19937 random(seed);
            const size_t count = cut ? random() % archive.size() : archive.size();
            ListedCheck check(Listed(2));
            std::map<std::string, std::string> staged;
            {
                ArrivingArchiveUnpacker arriving(Staging(), 1 << 20, FileLocation(temporary.c_str()), check);
                std::thread writer([&] { WriteInPieces(temporary, archive, count, seed); });
                writer.join();
                EXPECT_EQ(!cut, arriving.End(!cut));
                EXPECT_EQ(!cut, arriving.End(!cut));
                staged = StagedContents(m_dir / "Get");
            }
            staged.erase("__TempUpdateFilename");
            for (const auto& [name, content] : staged) {
                ASSERT_TRUE(expected.count(name)) << name;
                EXPECT_TRUE(expected.at(name) == content) << name;
            }
            if (!cut) {
                EXPECT_EQ(expected.size(), staged.size());
                continue;
            }
            testsupport::WriteWholeFile(temporary, archive);
            SiteArchiveUnpacker again(Staging(), 1 << 20);
            EXPECT_EQ(4u, again.ExtractFiles(FileLocation(temporary.c_str()), check));
            staged = StagedContents(m_dir / "Get");
            staged.erase("__TempUpdateFilename");
            EXPECT_TRUE(staged == expected);
        }
    }
}

// An entry the list refuses makes the arriving unpacking ask for the plain
// one, as a damaged archive does.
TEST_F(SiteArchiveUnpackerTest, ArrivingArchiveWithARefusedEntryAsksForThePlainUnpacking) {
    relay->SetFaults("Content", {"bad-sha1"});
    const std::string archive = Fetch("/sites/content/fullsite/2");
    const std::string temporary = m_dir / "Get/__TempUpdateFilename";
    ListedCheck check(Listed(2));
    ArrivingArchiveUnpacker arriving(Staging(), 1 << 20, FileLocation(temporary.c_str()), check);
    WriteInPieces(temporary, archive, archive.size(), 3);
    EXPECT_FALSE(arriving.End(true));
    EXPECT_EQ(4u, check.seen.size());
    EXPECT_EQ((std::set<std::string>{"__TempUpdateFilename"}), Staged(m_dir / "Get"));
}

}  // namespace
