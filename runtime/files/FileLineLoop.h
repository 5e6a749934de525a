// A pull-style line iterator over a file, working in a caller's buffer:
//   for (FileLineLoop loop(buffer, path, 0); loop.Unfinished(); ++loop) use(loop.Line(), loop.LineBreak());
// A line ends at CR, LF, CR LF or LF CR (a pair is one break, CR CR and LF LF
// are two); a pair split by a refill of the buffer is still one break. A line
// longer than the buffer comes in buffer-sized pieces (a line that just fits
// still comes whole, its break looked at in the file). The buffer (not empty)
// and the path belong to the caller and must outlive the loop; one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

class FileLineLoop {
public:
    // Idle (finished) over the caller's buffer.
    explicit FileLineLoop(Data buffer) : m_buffer(buffer) {}
    FileLineLoop(Data buffer, const FileReadingPath& path, uint64_t offset) : m_buffer(buffer) {
        Start(path, offset);
    }

    // Reads from offset and finds the first line. Read errors pass on.
    void Start(const FileReadingPath& path, uint64_t offset);
    // Moves to the next line, refilling the buffer when needed.
    FileLineLoop& operator++();

    // The current line's text, without its break.
    ConstData Line() const { return m_line; }
    // The current line's break (one or two bytes); empty for a last line
    // without a break and for a piece of a line longer than the buffer.
    ConstData LineBreak() const { return m_lineBreak; }
    bool Finished() const;
    bool Unfinished() const { return !Finished(); }

    // The position of the first CR or LF, or the span's length.
    static uint32_t FindLineEnd(ConstData data);
    // The break at the start of rest: empty for an empty rest; two bytes for
    // CR LF or LF CR; one byte otherwise, except that a single last byte is
    // left undecided (empty) unless the file has ended, since the next byte
    // could complete the pair.
    static ConstData InitialLineEnding(ConstData rest, bool atEndOfFile);

private:
    void ReadFromFile();
    void ScanForLine(const byte* lineStart, const byte* scanFrom);
    void TakeBreakFromTheFile(ConstData rest);

    Data m_buffer;
    FileReader m_reader;
    const byte* m_dataEnd = nullptr;
    ConstData m_line;
    ConstData m_lineBreak;
    // Bytes of the current break that were looked at in the file rather than
    // read into the buffer; the reader skips them when the loop moves on.
    uint32_t m_breakBytesInFile = 0;
};
