// The archive stream against an independent Python reader and writer of its
// byte layout (oracles/archive_stream.py): what ArchiveWriter writes the peer
// reads and writes again byte for byte; what the peer writes ReadArchive
// extracts, in any read-chunk size; malformed and hostile streams are refused
// without leaving anything outside the destination or a partial file in it;
// the byte limit of ArchiveReader stops an inflation that runs too long.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/container/CompressedFileErrors.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/StringReceiver.h"
#include "foundation/time/Instant.h"
#include "reporting/uploads/ArchiveReader.h"
#include "reporting/uploads/ArchiveWriter.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

// Memory handed out at most step bytes per read, so records straddle reads.
class ChunkReader : public DataReader {
public:
    ChunkReader(const std::string& bytes, uint32_t step) : m_bytes(bytes), m_step(step) {}
    bool Finished() const override { return m_at == m_bytes.size(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        const uint32_t n = static_cast<uint32_t>(
            std::min<size_t>({m_bytes.size() - m_at, m_step, buffer.UnusedLength()}));
        buffer << ConstData(m_bytes.data() + m_at, n);
        m_at += n;
    }

private:
    const std::string& m_bytes;
    uint32_t m_step;
    size_t m_at = 0;
};

std::string Hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One record line of the peer: name, time text, (seconds, not read), content.
std::string Line(const std::string& name, const std::string& time, const std::string& content) {
    return Hex(name) + "\t" + time + "\t-\t" + Hex(content) + "\n";
}

std::string PeerWrite(const std::string& lines, bool container = false) {
    std::vector<std::string> args = {"write"};
    if (container) args.push_back("--container");
    const auto result = RunPython("oracles/archive_stream.py", args, lines);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

struct PeerRecord {
    std::string nameHex, time, seconds, contentHex;
};

std::vector<PeerRecord> PeerRead(const std::string& stream, bool container = false) {
    std::vector<std::string> args = {"read"};
    if (container) args.push_back("--container");
    const auto result = RunPython("oracles/archive_stream.py", args, stream);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<PeerRecord> records;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        PeerRecord record;
        std::istringstream fields(line);
        std::getline(fields, record.nameHex, '\t');
        std::getline(fields, record.time, '\t');
        std::getline(fields, record.seconds, '\t');
        std::getline(fields, record.contentHex, '\t');
        records.push_back(record);
    }
    return records;
}

// Every path below root, relative, folders with a trailing '/'.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string path = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) path += "/";
        paths.insert(path);
    }
    return paths;
}

int64_t ModificationSeconds(const std::string& path, long* nanoseconds = nullptr) {
    struct stat status = {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    if (nanoseconds) *nanoseconds = status.st_mtim.tv_nsec;
    return status.st_mtim.tv_sec;
}

void SetModificationTime(const std::string& path, int64_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr int64_t cSeconds = 1797343176;  // Tue, 15 Dec 2026 13:59:36 +0000
constexpr long cFraction = 750000000;     // below what the time text holds

// The entries of the written archive, with the sources on disk.
struct Source {
    std::string path;  // below the source folder
    std::string name;  // in the archive
    std::string content;
    bool folder = false;
};

class ArchiveStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string binary;
        // More than one content block, every byte value.
        for (int i = 0; i < 300 * 256 + 17; ++i) binary += static_cast<char>(i * 7);
        m_sources = {
            {"docs", "docs\\", "", true},
            {"docs/a.txt", "docs\\a.txt", "alpha\n", false},
            {"empty", "empty", "", false},
            {"binary", "binary", binary, false},
            {"docs/long", std::string(250, 'n') + ".txt", "the longest name\n", false},
        };
        std::filesystem::create_directory(m_source / "docs");
        for (const Source& source : m_sources) {
            if (!source.folder) WriteWholeFile(m_source / source.path, source.content);
        }
        // After the writing, which moves the folder's time.
        for (const Source& source : m_sources) SetModificationTime(m_source / source.path, cSeconds, cFraction);
        std::filesystem::create_directory(m_scratch / "out");
        std::filesystem::create_directory(Destination());
    }

    void AddAll(ArchiveWriter& writer) {
        for (const Source& source : m_sources) {
            const FileLocation location((m_source / source.path).c_str());
            writer.AddFile(location, ConstData(source.name), FileItem(location).ModificationTime());
        }
        writer.End();
    }

    // Inside a folder of its own, so anything that climbs out shows.
    std::string Destination() const { return m_scratch / "out/dest"; }
    // The destination's tree, or "!escaped" when anything else is beside it.
    std::set<std::string> Extracted() const {
        const std::set<std::string> inside = Tree(Destination());
        std::set<std::string> expected = {"dest/"};
        for (const std::string& path : inside) expected.insert("dest/" + path);
        if (Tree(m_scratch / "out") != expected) return {"!escaped"};
        return inside;
    }
    void EmptyDestination() {
        std::filesystem::remove_all(m_scratch / "out");
        std::filesystem::create_directories(Destination());
    }

    TempDir m_source;
    TempDir m_scratch;
    std::vector<Source> m_sources;
};

}  // namespace

TEST_F(ArchiveStreamTest, PeerReadsAndRewritesWhatTheWriterWritesByteForByte) {
    std::string stream;
    StringReceiver receiver(stream);
    ArchiveWriter writer(receiver);
    AddAll(writer);

    const std::vector<PeerRecord> records = PeerRead(stream);
    ASSERT_EQ(records.size(), m_sources.size());
    std::string lines;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(m_sources[i].path);
        EXPECT_EQ(records[i].nameHex, Hex(m_sources[i].name));
        EXPECT_EQ(records[i].contentHex, Hex(m_sources[i].content));
        EXPECT_EQ(records[i].seconds, std::to_string(cSeconds));
        EXPECT_TRUE(records[i].time.ends_with(" +0000")) << records[i].time;
        lines += records[i].nameHex + "\t" + records[i].time + "\t-\t" + records[i].contentHex + "\n";
    }
    EXPECT_EQ(PeerWrite(lines), stream);

    // Into a file the same stream goes through the compressed container.
    const std::string archive = m_scratch / "Archive.dat";
    {
        FileWritingPath file(FileLocation(archive.c_str()), FileWritingPath::OpenNewFile{},
                             AdviceFileTypes::Miscellany());
        ArchiveWriter fileWriter(file);
        AddAll(fileWriter);
    }
    const std::vector<PeerRecord> fromFile = PeerRead(ReadWholeFile(archive), true);
    ASSERT_EQ(fromFile.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(fromFile[i].contentHex, records[i].contentHex);

    // And back: the folder, the files below it, times cut to the text's whole seconds.
    ArchiveReader(FileLocation(archive.c_str()), FileLocation(Destination().c_str()), 0);
    std::set<std::string> expected = {"docs/", "docs/a.txt", "empty", "binary", std::string(250, 'n') + ".txt"};
    EXPECT_EQ(Extracted(), expected);
    for (const Source& source : m_sources) {
        SCOPED_TRACE(source.name);
        std::string path = source.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        if (source.folder) continue;
        EXPECT_EQ(ReadWholeFile(Destination() + "/" + path), source.content);
        long nanoseconds = -1;
        EXPECT_EQ(ModificationSeconds(Destination() + "/" + path, &nanoseconds), cSeconds);
        EXPECT_EQ(nanoseconds, 0);
    }
}

TEST_F(ArchiveStreamTest, WriterRefusesWhatTheFormatCannotHold) {
    const FileLocation file((m_source / "empty").c_str());
    const FileLocation folder((m_source / "docs").c_str());
    struct Case {
        const char* label;
        FileLocation location;
        std::string name;
        bool refused;
    } cases[] = {
        {"254-byte name", file, std::string(254, 'x'), false},
        {"255-byte name", file, std::string(255, 'x'), true},
        {"254-byte folder name", folder, std::string(253, 'x') + "/", false},
        {"255-byte folder name", folder, std::string(254, 'x') + "\\", true},
        {"folder without separator", folder, "docs", true},
        {"folder with an empty name", folder, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string stream;
        StringReceiver receiver(stream);
        ArchiveWriter writer(receiver);
        if (c.refused) {
            EXPECT_THROW(writer.AddFile(c.location, ConstData(c.name), Instant()), ArchiveWriterError);
            continue;
        }
        writer.AddFile(c.location, ConstData(c.name), Instant());
        writer.End();
        const std::vector<PeerRecord> records = PeerRead(stream);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].nameHex, Hex(c.name));
    }
}

TEST_F(ArchiveStreamTest, ExtractsWhatThePeerWritesInAnyChunking) {
    const std::string stream = PeerWrite(Line("docs\\", "Tue, 15 Dec 2026 13:59:36 +0000", "") +
                                         Line("docs\\a.txt", "Tue, 15 Dec 2026 13:59:36 +0100", "alpha") +
                                         Line("", "Tue, 15 Dec 2026 13:59:36 +0000", "") +  // skipped
                                         Line("deep/er/", "Tue, 15 Dec 2026 13:59:36 +0000", "") +
                                         Line("replaced", "Tue, 15 Dec 2026 13:59:36 +0000", "") +
                                         Line("undated", "not a time at all", "still here"));
    for (uint32_t step : {1u, 7u, 1u << 20}) {
        SCOPED_TRACE(step);
        EmptyDestination();
        WriteWholeFile(Destination() + "/replaced", "old content");
        ChunkReader reader(stream, step);
        ReadArchive(reader, FileLocation(Destination().c_str()));
        EXPECT_EQ(Extracted(), (std::set<std::string>{"docs/", "docs/a.txt", "deep/", "deep/er/", "replaced",
                                                      "undated"}));
        EXPECT_EQ(ReadWholeFile(Destination() + "/docs/a.txt"), "alpha");
        EXPECT_EQ(ModificationSeconds(Destination() + "/docs/a.txt"), cSeconds - 3600);
        EXPECT_EQ(ReadWholeFile(Destination() + "/replaced"), "");
        EXPECT_EQ(ReadWholeFile(Destination() + "/undated"), "still here");
    }

    // The end mark alone is an empty archive.
    EmptyDestination();
    const std::string endOnly("_\0", 2);
    ChunkReader reader(endOnly, 1);
    ReadArchive(reader, FileLocation(Destination().c_str()));
    EXPECT_EQ(Extracted(), std::set<std::string>{});
}

TEST_F(ArchiveStreamTest, RefusedStreamsLeaveNothingOutsideAndNoPartialFile) {
    const std::string time = "Tue, 15 Dec 2026 13:59:36 +0000";
    const std::string kept = Line("kept", time, "kept content");
    const std::string big = PeerWrite(kept + Line("big", time, std::string(1000, 'b')));
    std::string wrongMark = PeerWrite(kept + Line("next", time, "x"));
    wrongMark[wrongMark.find("next") - 2] = 'X';
    const std::string emptyTime = PeerWrite(kept).substr(0, PeerWrite(kept).size() - 2) +
                                  std::string("_\x02" "a\0" "\0" "\0\0\0\0" "_\0", 12);
    struct Case {
        const char* label;
        std::string stream;
        bool formatError;  // else the reader's end of data
        std::set<std::string> left = {"kept"};
    } cases[] = {
        {"climbing name", PeerWrite(kept + Line("../x", time, "out")), true},
        {"climbing name with backslashes", PeerWrite(kept + Line("a\\..\\..\\x", time, "out")), true},
        {"climbing folder", PeerWrite(kept + Line("../d/", time, "")), true},
        {"absolute name", PeerWrite(kept + Line("/tmp/x", time, "out")), true},
        {"name holding a zero byte", PeerWrite(kept + Line(std::string("a\0b", 3), time, "x")), true},
        {"empty name with content", PeerWrite(kept + Line("", time, "x")), true},
        {"folder with content", PeerWrite(kept + Line("d/", time, "x")), true},
        {"file naming the destination", PeerWrite(kept + Line("./.", time, "x")), true},
        {"wrong record mark", wrongMark, true},
        {"empty time text", emptyTime, true},
        {"cut inside the content", big.substr(0, big.size() - 500), false},
        {"cut inside a header", big.substr(0, big.find("big") + 2), false},
        {"no end mark", big.substr(0, big.size() - 2), false, {"kept", "big"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EmptyDestination();
        ChunkReader reader(c.stream, 13);
        if (c.formatError) {
            EXPECT_THROW(ReadArchive(reader, FileLocation(Destination().c_str())), FormatError);
        } else {
            EXPECT_THROW(ReadArchive(reader, FileLocation(Destination().c_str())), NoMoreData);
        }
        // What came before stays; nothing else, not even a temporary file.
        EXPECT_EQ(Extracted(), c.left);
    }
}

TEST_F(ArchiveStreamTest, ByteLimitStopsAnOverlongInflation) {
    // Zeros inflate from a few kilobytes to 4 MiB.
    WriteWholeFile(m_source / "zeros", std::string(4 << 20, '\0'));
    const FileLocation zeros((m_source / "zeros").c_str());
    std::string plain;
    StringReceiver receiver(plain);
    ArchiveWriter plainWriter(receiver);
    plainWriter.AddFile(zeros, "zeros", Instant());
    plainWriter.End();
    const std::string archive = m_scratch / "Archive.dat";
    {
        FileWritingPath file(FileLocation(archive.c_str()), FileWritingPath::OpenNewFile{},
                             AdviceFileTypes::Miscellany());
        ArchiveWriter writer(file);
        writer.AddFile(zeros, "zeros", Instant());
        writer.End();
    }
    ASSERT_LT(ReadWholeFile(archive).size(), 65536u);

    // The content ends two bytes before the stream does, with the end mark.
    for (uint64_t limit : {uint64_t{1} << 20, uint64_t{plain.size() - 3}}) {
        SCOPED_TRACE(limit);
        EmptyDestination();
        EXPECT_THROW(ArchiveReader(FileLocation(archive.c_str()), FileLocation(Destination().c_str()), limit),
                     UntrustedByteLimitExceeded);
        EXPECT_EQ(Extracted(), std::set<std::string>{});
    }
    for (uint64_t limit : {uint64_t{0}, uint64_t{plain.size()}}) {
        SCOPED_TRACE(limit);
        EmptyDestination();
        ArchiveReader(FileLocation(archive.c_str()), FileLocation(Destination().c_str()), limit);
        EXPECT_EQ(Extracted(), std::set<std::string>{"zeros"});
        EXPECT_EQ(std::filesystem::file_size(Destination() + "/zeros"), 4u << 20);
    }
}

TEST(ArchivedReservedNameTest, KnowsTheArchiveManagersOwnFiles) {
    const struct {
        std::string name;
        bool reserved;
    } cases[] = {
        {"Index.txt", true},   {"INDEX.TXT", true},  {"archive.dat", true}, {"Index.tmp", true},
        {"_anything", true},   {"_", true},          {"Index.txt2", false}, {"Index.tx", false},
        {"a_b", false},        {"", false},          {"Index.txt.bak", false},
        {std::string("Index.txt\0x", 11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArchivedReservedName(ConstData(c.name)), c.reserved);
    }
}
