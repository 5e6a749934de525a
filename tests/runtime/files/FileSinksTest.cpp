/*
 * Runs the file sinks, the pushing reader and the line loop on real files in a temporary directory
 * and compares the disk, or what a receiver recorded, with exact expectations. Sink tests go
 * through Start, Receive and ReceiveEnd and break the sequence off by destruction, Reset or a new
 * location to see what is undone. Errors a disk does not give on demand come from functions put
 * into the system call table through a FileSystemCallsOverride. Line tests read small texts
 * through buffers of many sizes, so that refills fall inside line breaks, and end with a
 * comparison against a plain implementation of the break rules.
 */
#include "foundation/streams/LineReceiver.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileAppendingDataSink.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileLineLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/files/ReadFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

FileLocation L(const std::string& path) { return FileLocation(path.c_str()); }

// With -A hidden names are listed too, one per line, so any leftover file changes the result; a
// directory holding just the target gives "target\n".
std::string Listing(const TempDir& dir) { return testsupport::RunCommand("ls -A " + testsupport::ShellQuote(dir.Path())).output; }

class Sinks : public testing::Test {
protected:
    TempDir dir;
    std::string P(const char* name) { return dir / name; }
};

TEST_F(Sinks, AppendingCreatesAndAppends) {
    FileAppendingDataSink sink;
    StartReceiveAndEnd(sink(L(P("log")), AdviceFileTypes::Log()), ConstData("first"));
    EXPECT_EQ(ReadWholeFile(P("log")), "first");
    WriteWholeFile(P("hundred"), std::string(100, 'h'));
    StartReceiveAndEnd(sink(L(P("hundred")), AdviceFileTypes::Text()), ConstData(std::string(50, 'a')));
    EXPECT_EQ(ReadWholeFile(P("hundred")), std::string(100, 'h') + std::string(50, 'a'));
}

TEST_F(Sinks, AnUnfinishedAppendIsUndone) {
    const std::string original(100, 'h');
    WriteWholeFile(P("f"), original);
    {
        FileAppendingDataSink sink;
        DataReceiver& receiver = sink(L(P("f")), AdviceFileTypes::Text());
        receiver.Start();
        receiver.Receive(ConstData(std::string(50, 'a')));
        // The bytes are in the file while the append is still pending, so the original content
        // seen below comes from taking them back, not from holding them in memory.
        EXPECT_EQ(ReadWholeFile(P("f")).size(), 150u);
    }
    EXPECT_EQ(ReadWholeFile(P("f")), original);
    FileAppendingDataSink sink;
    // Start goes through the returned reference and Receive through the sink itself; both act on
    // the same pending append.
    sink(L(P("f")), AdviceFileTypes::Text()).Start();
    sink.Receive(ConstData("zzz"));
    sink.Reset();
    EXPECT_EQ(ReadWholeFile(P("f")), original);
    // A repeated Reset is harmless, and the sink can be started again without being given its
    // location anew.
    sink.Reset();
    // Undone also when the pipeline fails.
    sink.Start();
    sink.Receive(ConstData("partial"));
    // Giving the sink another location while an append is pending undoes that append first,
    // without a Reset.
    sink(L(P("other")), AdviceFileTypes::Text());
    EXPECT_EQ(ReadWholeFile(P("f")), original);
}

TEST_F(Sinks, ReplacingLeavesTheTargetUntilTheEnd) {
    WriteWholeFile(P("target"), "old content");
    FileReplacingDataSink sink;
    // The first location is the target, the second decides where the temporary file goes. The data
    // collects there and takes the target's name in ReceiveEnd, so readers see the old content
    // until then.
    DataReceiver& receiver = sink(L(P("target")), L(P("target")), AdviceFileTypes::Text());
    receiver.Start();
    receiver.Receive(ConstData("new "));
    EXPECT_EQ(ReadWholeFile(P("target")), "old content");
    receiver.Receive(ConstData("content!"));
    EXPECT_EQ(ReadWholeFile(P("target")), "old content");
    receiver.ReceiveEnd();
    EXPECT_EQ(ReadWholeFile(P("target")), "new content!");
    EXPECT_EQ(Listing(dir), "target\n");
}

TEST_F(Sinks, AnUnfinishedReplacementLeavesNoTemporaryFile) {
    WriteWholeFile(P("target"), "old");
    {
        FileReplacingDataSink sink;
        sink(L(P("target")), L(P("target")), AdviceFileTypes::Text()).Start();
        sink.Receive(ConstData("half"));
        // The temporary file exists at this point, which makes its absence after the scope the
        // work of the sink's destructor.
        EXPECT_EQ(Listing(dir).find("__a_big") != std::string::npos, true);
    }
    EXPECT_EQ(ReadWholeFile(P("target")), "old");
    EXPECT_EQ(Listing(dir), "target\n");
    // A directory as the temporary base: the temporary file is made in it.
    mkdir(P("scratch").c_str(), 0755);
    FileReplacingDataSink sink;
    // The target does not exist beforehand, so this also covers creating one instead of replacing
    // it.
    sink(L(P("fresh")), L(P("scratch")), AdviceFileTypes::Text()).Start();
    EXPECT_NE(testsupport::RunCommand("ls " + testsupport::ShellQuote(P("scratch"))).output, "");
    sink.Receive(ConstData("made"));
    sink.ReceiveEnd();
    EXPECT_EQ(ReadWholeFile(P("fresh")), "made");
    EXPECT_EQ(testsupport::RunCommand("ls " + testsupport::ShellQuote(P("scratch"))).output, "");
}

// Fails without touching a file. The layer picks the exception class by errno: EIO here gives
// FileIOError, ENOSPC FileDiskFullError and EEXIST FileExistsError.
int FailingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}
ssize_t FullPWrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}
// Exclusive opens still to be refused. The replacement function gets only the arguments of the
// system call, so its state lives here and a test must set it first.
int gExclusiveOpensToFail = 0;
int CollidingOpen(const char* path, int flags, mode_t mode) {
    // Only opens with O_EXCL are refused, as if the chosen name had been taken just before its
    // creation; other opens go through.
    if ((flags & O_EXCL) && gExclusiveOpensToFail > 0) {
        --gExclusiveOpensToFail;
        errno = EEXIST;
        return -1;
    }
    return FileSystemCalls::Real().Open(path, flags, mode);
}

TEST_F(Sinks, FailuresOfAReplacementKeepTheTarget) {
    WriteWholeFile(P("target"), "old");
    FileSystemCallsOverride seam;
    FileReplacingDataSink sink;
    seam.Calls().PWrite = FullPWrite;
    sink(L(P("target")), L(P("target")), AdviceFileTypes::Text()).Start();
    // The failure comes out of Receive, not only at the end, and it is Reset that is then called
    // to drop the temporary file.
    EXPECT_THROW(sink.Receive(ConstData("data")), FileDiskFullError);
    sink.Reset();
    EXPECT_EQ(Listing(dir), "target\n");
    seam.Calls().PWrite = FileSystemCalls::Real().PWrite;
    seam.Calls().Rename = FailingRename;
    sink(L(P("target")), L(P("target")), AdviceFileTypes::Text()).Start();
    sink.Receive(ConstData("data"));
    // Now only the last step fails. The temporary file is gone afterwards although no Reset was
    // called.
    EXPECT_THROW(sink.ReceiveEnd(), FileIOError);
    EXPECT_EQ(ReadWholeFile(P("target")), "old");
    EXPECT_EQ(Listing(dir), "target\n");
    seam.Calls().Rename = FileSystemCalls::Real().Rename;
    // Names taken by somebody else in the meantime: up to five tries.
    seam.Calls().Open = CollidingOpen;
    // Four refusals leave the fifth try to succeed; with five, as below, no try is left and Start
    // throws.
    gExclusiveOpensToFail = 4;
    StartReceiveAndEnd(sink(L(P("target")), L(P("target")), AdviceFileTypes::Text()), ConstData("fifth"));
    EXPECT_EQ(ReadWholeFile(P("target")), "fifth");
    gExclusiveOpensToFail = 5;
    EXPECT_THROW(sink(L(P("target")), L(P("target")), AdviceFileTypes::Text()).Start(), FileExistsError);
    EXPECT_EQ(ReadWholeFile(P("target")), "fifth");
}

TEST_F(Sinks, AnOffsetSinkOverwritesFromItsOffset) {
    WriteWholeFile(P("f"), "0123456789abcdefghij");
    FileWritingPath path(P("f").c_str(), FileWritingPath::OpenExistingFile());
    FileDataSink sink;
    // Offset 10 puts XYZ over abc, and the bytes from d on stay: ending the transfer does not cut
    // the file behind the new data.
    StartReceiveAndEnd(sink(path, 10), ConstData("XYZ"));
    EXPECT_EQ(ReadWholeFile(P("f")), "0123456789XYZdefghij");
    FileDataSink unflushed(FileDataSink::NoFlush);
    // Offset 20 is the file's length, so the byte extends the file to 21.
    StartReceiveAndEnd(unflushed(path, 20), ConstData("+"));
    EXPECT_EQ(ReadWholeFile(P("f")), "0123456789XYZdefghij+");
    // The path belongs to the caller; two sinks have finished with it without closing it.
    EXPECT_TRUE(path.IsOpen());
}

// Records what a line receiver sees.
class LineRecorder : public LineReceiver {
public:
    void Start(uint32_t position) override { events.push_back("start " + std::to_string(position)); }
    void Receive(ConstData text) override { events.push_back("text " + MakeString(text)); }
    // The range is half open: a CR LF after two characters is recorded as "break 2-4".
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        events.push_back("break " + std::to_string(lineBreak.begin) + "-" + std::to_string(lineBreak.end));
    }
    void ReceiveEnd(uint32_t position) override { events.push_back("end " + std::to_string(position)); }
    std::vector<std::string> events;
};

// Counts the calls and the bytes of a byte receiver.
class ChunkRecorder : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Start() override { ++starts; }
    void Receive(ConstData data) override {
        // The sizes show where the data was cut, the joined bytes that nothing was lost or
        // repeated at a cut.
        sizes.push_back(data.Length());
        bytes += MakeString(data);
    }
    void ReceiveEnd() override { ++ends; }
    int starts = 0, ends = 0;
    std::vector<uint32_t> sizes;
    std::string bytes;
};

TEST_F(Sinks, ReadFilePushesChunksOfAtMost2048) {
    std::string bytes;
    // The period of 251 does not divide 2048, so a chunk repeated or read from a neighbouring
    // chunk's offset would not match.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);
    WriteWholeFile(P("f"), bytes);
    ChunkRecorder all;
    ReadFile(L(P("f")), all, 0);
    EXPECT_EQ(all.sizes, (std::vector<uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(all.bytes, bytes);
    EXPECT_EQ(all.starts, 1);
    EXPECT_EQ(all.ends, 1);
    ChunkRecorder range;
    // The last argument is an end position, not a length: 100 to 150 gives 50 bytes.
    ReadFile(L(P("f")), range, 100, 150);
    EXPECT_EQ(range.bytes, bytes.substr(100, 50));
    ChunkRecorder beyond;
    // Without an end position, a begin behind the file's 5000 bytes is no error; the receiver gets
    // its end without data.
    ReadFile(L(P("f")), beyond, 6000);
    EXPECT_TRUE(beyond.sizes.empty());
    EXPECT_EQ(beyond.ends, 1);
    ChunkRecorder shortFile;
    // With an explicit end the missing bytes are an error. The 1000 bytes from 4000 on still
    // arrive, but ReceiveEnd is not called, so a receiver can tell the broken transfer from a
    // complete one.
    EXPECT_THROW(ReadFile(L(P("f")), shortFile, 4000, 6000), FileReadingLoopEndOfFileError);
    EXPECT_EQ(shortFile.bytes, bytes.substr(4000));
    EXPECT_EQ(shortFile.ends, 0);
    ChunkRecorder missing;
    EXPECT_THROW(ReadFile(L(P("missing")), missing, 0), FileNotFoundError);
    EXPECT_EQ(missing.starts, 0);
}

TEST_F(Sinks, ReadFileIntoLinesCountsPositionsFromTheBegin) {
    WriteWholeFile(P("f"), "0123456789ab\r\ncd\n");
    LineRecorder lines;
    ReadFile(L(P("f")), lines, 10);
    EXPECT_EQ(lines.events,
              (std::vector<std::string>{"start 0", "text ab", "break 2-4", "text cd", "break 6-7", "end 7"}));
    LineRecorder part;
    // Byte 12 is the CR and byte 13 the LF, so this end splits the pair and the CR alone counts as
    // a break, 2-3.
    ReadFile(L(P("f")), part, 10, 13);
    EXPECT_EQ(part.events, (std::vector<std::string>{"start 0", "text ab", "break 2-3", "end 3"}));
}

TEST_F(Sinks, LinePositionsBeyondThirtyTwoBitsAreRefused) {
    {
        FileWritingPath big(P("big").c_str(), FileWritingPath::OpenNewFile(), AdviceFileTypes::Text());
        big.SetLength(5ull << 30);
    }
    LineRecorder lines;
    // Positions count from the begin of the reading, so the amount to read decides and not the
    // file's size: the whole 5 GiB is refused before the first event, the last two bytes are
    // accepted.
    EXPECT_THROW(ReadFile(L(P("big")), lines, 0), FileTooLargeError);
    EXPECT_TRUE(lines.events.empty());
    ReadFile(L(P("big")), lines, (5ull << 30) - 2);
    EXPECT_EQ(lines.events.front(), "start 0");
}

// The lines a FileLineLoop delivers, each with its break made visible.
std::vector<std::string> LoopLines(const std::string& file, uint32_t bufferSize, uint64_t offset = 0) {
    std::vector<byte> buffer(bufferSize);
    FileReadingPath path(file.c_str());
    std::vector<std::string> lines;
    for (FileLineLoop loop(Data(buffer.data(), bufferSize), path, offset); loop.Unfinished(); ++loop) {
        std::string breakText;
        for (uint32_t i = 0; i < loop.LineBreak().Length(); ++i) breakText += loop.LineBreak()[i] == '\r' ? "<CR>" : "<LF>";
        // The line is copied into a string before the loop advances, since a refill reuses the
        // buffer.
        lines.push_back(MakeString(loop.Line()) + breakText);
        // Ends a loop that fails to advance, so that it shows as a mismatch instead of hanging the
        // run.
        if (lines.size() > 1000) break;
    }
    return lines;
}

TEST_F(Sinks, LineLoopDeliversEachLineOnceWhateverTheRefills) {
    const std::string text = "ab\r\ncd\rxy\n\rz\n\nlast";
    const std::vector<std::string> expected = {"ab<CR><LF>", "cd<CR>", "xy<LF><CR>", "z<LF>", "<LF>", "last"};
    WriteWholeFile(P("f"), text);
    // Buffers of every size from one that splits every pair to one that
    // holds the file: refills fall between CR and LF, after a lone CR, ...
    for (uint32_t size = 4; size <= 24; ++size) {
        SCOPED_TRACE("buffer " + std::to_string(size));
        EXPECT_EQ(LoopLines(P("f"), size), expected);
    }
}

TEST_F(Sinks, LineLoopRefillBetweenCrAndLf) {
    // The buffer of 4 ends right after the CR of the first pair.
    WriteWholeFile(P("pair"), "abc\r\nnext\r\n");
    EXPECT_EQ(LoopLines(P("pair"), 4), (std::vector<std::string>{"abc<CR><LF>", "next<CR><LF>"}));
    WriteWholeFile(P("lone"), "abc\rnext");
    // With a CR as the last byte of the full buffer, the loop must look at the next byte in the
    // file: an LF would join the break, the n here does not.
    EXPECT_EQ(LoopLines(P("lone"), 4), (std::vector<std::string>{"abc<CR>", "next"}));
    WriteWholeFile(P("cr-at-end"), "abc\r");
    EXPECT_EQ(LoopLines(P("cr-at-end"), 4), (std::vector<std::string>{"abc<CR>"}));
    // Lines that fill the whole buffer: the break lies wholly in the file.
    WriteWholeFile(P("fits"), "abcd\r\nwxyz\nq\n\r");
    EXPECT_EQ(LoopLines(P("fits"), 4), (std::vector<std::string>{"abcd<CR><LF>", "wxyz<LF>", "q<LF><CR>"}));
}

TEST_F(Sinks, LineLoopEdges) {
    WriteWholeFile(P("empty"), "");
    EXPECT_TRUE(LoopLines(P("empty"), 16).empty());
    WriteWholeFile(P("nobreak"), "only");
    EXPECT_EQ(LoopLines(P("nobreak"), 16), std::vector<std::string>{"only"});
    WriteWholeFile(P("crcr"), "\r\r\n\n");
    // Pairs form from the left: the first CR is followed by another CR and stands alone, the
    // second takes the LF, and the last LF is left over.
    EXPECT_EQ(LoopLines(P("crcr"), 16), (std::vector<std::string>{"<CR>", "<CR><LF>", "<LF>"}));
    WriteWholeFile(P("offset"), "skip\nkeep\n");
    EXPECT_EQ(LoopLines(P("offset"), 16, 5), std::vector<std::string>{"keep<LF>"});
    // A line longer than the buffer comes in buffer-sized pieces.
    WriteWholeFile(P("long"), "abcdefghij\nk");
    // Pieces cut by the buffer come without a break, so an empty break does not mean that the last
    // line is reached.
    EXPECT_EQ(LoopLines(P("long"), 4), (std::vector<std::string>{"abcd", "efgh", "ij<LF>", "k"}));
    FileLineLoop idle{Data()};
    EXPECT_TRUE(idle.Finished());
    EXPECT_EQ(FileLineLoop::FindLineEnd(ConstData("ab\ncd")), 2u);
    EXPECT_EQ(FileLineLoop::FindLineEnd(ConstData("abcd")), 4u);
    // The flag tells that no data follows. A CR at the end of the data gives length 0 while an LF
    // may still come, and 1 once nothing can; with a second character present the answer is
    // settled even without the flag.
    EXPECT_EQ(FileLineLoop::InitialLineEnding(ConstData("\r"), false).Length(), 0u);
    EXPECT_EQ(FileLineLoop::InitialLineEnding(ConstData("\r"), true).Length(), 1u);
    EXPECT_EQ(FileLineLoop::InitialLineEnding(ConstData("\n\r"), false).Length(), 2u);
    EXPECT_EQ(FileLineLoop::InitialLineEnding(ConstData("\n\n"), false).Length(), 1u);
    EXPECT_EQ(FileLineLoop::InitialLineEnding(ConstData("\rx"), false).Length(), 1u);
}

}  // namespace

namespace {

// The lines of a text by the break rules alone: CR LF and LF CR are one
// break, any other CR or LF is a break of its own.
std::vector<std::string> ReferenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            ++i;
            continue;
        }
        auto name = [](char b) { return b == '\r' ? "<CR>" : "<LF>"; };
        line += name(c);
        // A second break character joins only if it differs from the first. Its index is stepped
        // over here, that of the first one below.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) {
            line += name(text[i + 1]);
            ++i;
        }
        ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(Sinks, LineLoopAgreesWithTheBreakRulesOnRandomTexts) {
    // Fixed seed: the same texts every run.
    uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The
        // upper bits are taken because the low bits of such a generator repeat after few steps.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    // Half of the characters are break characters, so pairs, doubled breaks and empty lines are
    // frequent.
    const char alphabet[] = {'a', 'b', '\r', '\n'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t length = next() % 40;
        size_t sinceBreak = 0;
        for (size_t i = 0; i < length; ++i) {
            char c = alphabet[next() % 4];
            // Lines are at most as long as the smallest buffer, so none comes in
            // pieces; some just fit, their breaks read behind the buffer.
            if (sinceBreak == 6) c = '\n';
            sinceBreak = (c == '\r' || c == '\n') ? 0 : sinceBreak + 1;
            text += c;
        }
        WriteWholeFile(P("r"), text);
        const std::vector<std::string> expected = ReferenceLines(text);
        for (uint32_t size = 6; size <= 12; ++size) {
            SCOPED_TRACE("round " + std::to_string(round) + " buffer " + std::to_string(size));
            EXPECT_EQ(LoopLines(P("r"), size), expected);
        }
    }
}

}  // namespace
