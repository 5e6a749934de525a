#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/streams/StringReceiver.h"
#include "formats/container/CompressedFileReader.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "formats/container/CompressedFileSignature.h"
#include "formats/container/CompressedFileWriter.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileWritingPath.h"
#include "formats/mime/ReadMessageFile.h"
#include "support/MessageTrace.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Hex;

constexpr uint64_t cNoLimit = CompressedFileReader::cNoByteLimit;

// A DataReader over a string, giving at most `step` bytes per read.
class StringReader : public DataReader {
public:
    explicit StringReader(std::string bytes, size_t step = 1 << 20) : m_bytes(std::move(bytes)), m_step(step) {}
    bool Finished() const override { return m_at == m_bytes.size(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        const size_t n = std::min({m_step, m_bytes.size() - m_at, static_cast<size_t>(buffer.UnusedLength())});
        buffer << ConstData(m_bytes.data() + m_at, static_cast<uint32_t>(n));
        m_at += n;
    }

private:
    const std::string m_bytes;
    size_t m_step;
    size_t m_at = 0;
};

std::string WriteToReceiver(const std::string& plain, size_t piece = 0) {
    std::string container;
    StringReceiver output(container);
    CompressedFileWriter writer;
    DataReceiver& in = writer(output);
    in.Start();
    if (piece == 0) piece = plain.size() + 1;
    for (size_t i = 0; i < plain.size(); i += piece) {
        in.Receive(ConstData(plain.data() + i, static_cast<uint32_t>(std::min(piece, plain.size() - i))));
    }
    in.ReceiveEnd();
    return container;
}

std::string WriteToFile(const std::string& path, const std::string& plain) {
    {
        FileWritingPath file(FileLocation(path.c_str()), FileWritingPath::OpenNewFileOrAsNewFile{},
                             AdviceFileTypes::Miscellany());
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(file, 0), ConstData(plain));
    }
    return testsupport::ReadWholeFile(path);
}

// Reads a container through a reader with the given step and output room.
std::string ReadBack(const std::string& container, uint64_t limit = cNoLimit, size_t step = 1 << 20,
                     uint32_t room = 4096) {
    StringReader source(container, step);
    CompressedFileReader reader(source, limit);
    std::string plain;
    std::vector<byte> area(room);
    for (int guard = 0; reader.Unfinished(); ++guard) {
        Buffer out(Data(area.data(), room));
        reader >> out;
        plain += MakeString(out.Used());
        if (guard > 10000000) ADD_FAILURE() << "the reader makes no progress";
    }
    return plain;
}

TEST(CompressedFileWriter, WritesTwelveBytesForNoData) {
    EXPECT_EQ(Hex(WriteToReceiver("")), "2323534330303100" "00000000");
    testsupport::TempDir dir;
    EXPECT_EQ(Hex(WriteToFile(dir / "empty", "")), "2323534330303100" "00000000");
    EXPECT_EQ(ReadBack(WriteToReceiver("")), "");
    StringReader source(WriteToReceiver(""));
    CompressedFileReader reader(source, cNoLimit);
    EXPECT_TRUE(reader.Finished());
}

TEST(CompressedFileWriter, StoresTheChecksumOnlyInAFile) {
    testsupport::TempDir dir;
    const std::string inFile = WriteToFile(dir / "c", "123456789");
    const std::string inReceiver = WriteToReceiver("123456789");
    EXPECT_EQ(Hex(inFile.substr(0, 12)), "2323534330303100" "fc891918");
    EXPECT_EQ(Hex(inReceiver.substr(0, 12)), "2323534330303100" "00000000");
    EXPECT_EQ(inFile.substr(12), inReceiver.substr(12));
    EXPECT_EQ(ReadBack(inFile), "123456789");
    EXPECT_EQ(ReadBack(inReceiver), "123456789");
}

TEST(CompressedFileWriter, WritesAZlibStreamThatPythonReads) {
    std::mt19937 random(61);
    for (int n = 0; n < 8; ++n) {
        std::string plain;
        for (int i = random() % 20000; i > 0; --i) plain += static_cast<char>('a' + random() % (n % 5 + 1));
        SCOPED_TRACE(plain.size());
        const std::string container = WriteToReceiver(plain, 1 + random() % 5000);
        ASSERT_GE(container.size(), 12u);
        EXPECT_EQ(container.substr(0, 8), MakeString(CompressedFileSignature()));
        if (plain.empty()) {
            EXPECT_EQ(container.size(), 12u);
            continue;
        }
        const testsupport::ProcessResult python =
            testsupport::RunPython("oracles/zlib_stream.py", {"decompress"}, container.substr(12));
        EXPECT_EQ(python.exitCode, 0);
        EXPECT_EQ(python.output == plain, true);
    }
}

TEST(CompressedFileReader, ReadsPythonsStreamsWhateverTheSteps) {
    std::mt19937 random(67);
    for (int n = 0; n < 10; ++n) {
        std::string plain;
        for (int i = 1 + random() % 70000; i > 0; --i) plain += static_cast<char>(random() % (n % 3 ? 256 : 4));
        const testsupport::ProcessResult python = testsupport::RunPython("oracles/zlib_stream.py", {"compress"}, plain);
        ASSERT_EQ(python.exitCode, 0);
        // The checksum slot is not tested: any value reads back.
        const std::string container = MakeString(CompressedFileSignature()) + "\xde\xad\xbe\xef" + python.output;
        SCOPED_TRACE(plain.size());
        EXPECT_EQ(ReadBack(container) == plain, true);
        EXPECT_EQ(ReadBack(container, cNoLimit, 1 + random() % 100, 1 + random() % 300) == plain, true);
    }
}

TEST(CompressedFileReader, RefusesWhatIsNoContainer) {
    const std::string good = WriteToReceiver("payload");
    std::string other = good;
    other[6] = '2';  // "##SC002"
    StringReader wrong(other);
    EXPECT_THROW(CompressedFileReader(wrong, cNoLimit), FileStartingBytesNotRecognized);
    const std::string seven = good.substr(0, 7);
    StringReader shortSource(seven);
    EXPECT_THROW(CompressedFileReader(shortSource, cNoLimit), NoMoreData);
    const std::string eleven = good.substr(0, 11);
    StringReader noSlot(eleven);
    EXPECT_THROW(CompressedFileReader(noSlot, cNoLimit), NoMoreData);
    // Cut inside the zlib stream, damaged, or followed by further bytes.
    EXPECT_THROW(ReadBack(good.substr(0, good.size() - 3)), ZlibError);
    EXPECT_THROW(ReadBack(good.substr(0, good.size() - 3), cNoLimit, 1, 1), ZlibError);
    std::string damaged = good;
    damaged[14] ^= 0x55;
    EXPECT_THROW(ReadBack(damaged), ZlibError);
    EXPECT_THROW(ReadBack(good + "x"), ZlibError);
}

TEST(CompressedFileReader, StopsAtItsByteLimit) {
    const std::string plain(100000, 'z');  // a few hundred bytes that unpack a hundredfold
    const std::string container = WriteToReceiver(plain);
    ASSERT_LT(container.size(), 1000u);
    EXPECT_EQ(ReadBack(container, plain.size()).size(), plain.size());
    for (uint64_t limit : {uint64_t{0}, uint64_t{1}, uint64_t{4096}, uint64_t{plain.size() - 1}}) {
        SCOPED_TRACE(limit);
        StringReader source(container);
        CompressedFileReader reader(source, limit);
        std::string got;
        std::vector<byte> area(7000);
        try {
            while (reader.Unfinished()) {
                Buffer out(Data(area.data(), static_cast<uint32_t>(area.size())));
                reader >> out;
                got += MakeString(out.Used());
            }
            ADD_FAILURE() << "no UntrustedByteLimitExceeded";
        } catch (const UntrustedByteLimitExceeded&) {
        }
        EXPECT_LE(got.size(), limit) << "nothing past the limit is produced";
    }
}

TEST(CompressedFileReadingLoop, YieldsEveryByteThroughAOneByteBuffer) {
    testsupport::TempDir dir;
    const std::string plain = "one byte at a time, with empty chunks between";
    WriteToFile(dir / "c", plain);
    FileReadingPath path(FileLocation((dir / "c").c_str()));
    byte one;
    std::string got;
    size_t chunks = 0;
    for (CompressedFileReadingLoop loop(Data(&one, 1u), path, cNoLimit); loop.Unfinished(); ++loop) {
        EXPECT_LE(loop.Chunk().Length(), 1u);
        got += MakeString(loop.Chunk());
        ASSERT_LT(++chunks, 10000u);
    }
    EXPECT_EQ(got, plain);
}

TEST(ReadCompressedFile, FeedsReceiversLinesAndMessages) {
    testsupport::TempDir dir;
    const std::string message = "From: a\r\n\r\nbody\r\n";
    WriteToFile(dir / "m", message);
    const FileLocation location((dir / "m").c_str());
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadCompressedFile(location, receiver, message.size());
    EXPECT_EQ(bytes, message);
    std::string lines;
    testsupport::TraceLineReceiver lineTrace(lines);
    ReadCompressedFile(location, lineTrace, cNoLimit);
    EXPECT_EQ(lines, "start(0)[From: a]/7-9/9-11[body]/15-17end(17)");
    testsupport::TraceMessageReceiver parsed;
    ReadCompressedFile(location, parsed, cNoLimit);
    EXPECT_EQ(parsed.trace, "S(0) F(0,from)<a> EF(7) B(11) start(11)[body]/15-17end(17) E(17)");
    EXPECT_THROW(ReadCompressedFile(location, receiver, message.size() - 1), UntrustedByteLimitExceeded);
    testsupport::WriteWholeFile(dir / "plain", message);
    testsupport::TraceMessageReceiver refused;
    EXPECT_THROW(ReadCompressedFile(FileLocation((dir / "plain").c_str()), refused, cNoLimit),
                 FileStartingBytesNotRecognized);
    EXPECT_EQ(refused.trace, "");
    EXPECT_THROW(ReadCompressedFile(FileLocation((dir / "missing").c_str()), receiver, cNoLimit), FileNotFoundError);
    // A file too short for the header ends with the file layer's own failure, before any data.
    testsupport::WriteWholeFile(dir / "seven", "##SC001");
    testsupport::TraceMessageReceiver cutShort;
    EXPECT_THROW(ReadCompressedFile(FileLocation((dir / "seven").c_str()), cutShort, cNoLimit), EndOfFileError);
    EXPECT_EQ(cutShort.trace, "");
}

}  // namespace
