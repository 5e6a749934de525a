#include "runtime/unix/UnixProcessRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Overflow.h"
#include "runtime/files/FileDescriptor.h"

namespace {

// A stat line holds 52 numeric fields after the name; 4096 bytes is ample.
constexpr uint32_t cStatBufferSize = 4096;
// Field 22 (start time) is the 20th blank-separated field after the ')'.
constexpr uint32_t cStartFieldAfterName = 20;

// Reads up to size - 1 bytes of a small file into buffer and NUL-terminates
// it; -1 when it cannot be opened or read. A read that gives fewer bytes than
// asked for has reached the end (a regular file ends there, and the process
// file system gives as much of a record as the read has room for), so the
// read that would only say so is saved: one read less per process in every
// refresh of the process table.
int64_t ReadSmallFile(const std::string& path, char* buffer, uint32_t size) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return -1;
    uint32_t total = 0;
    while (total + 1 < size) {
        uint32_t asked = size - 1 - total;
        ssize_t got = read(fd.Get(), buffer + total, asked);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
        if (static_cast<uint32_t>(got) < asked) break;
    }
    buffer[total] = '\0';
    return total;
}

// The run of decimal digits that begins at begin and ends before end or the
// first other byte.
ConstData DigitRun(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return ConstData(begin, static_cast<uint32_t>(p - begin));
}

}  // namespace

namespace UnixPlatform {

int64_t KernelBootSeconds(const char* procRoot) {
    char buffer[cStatBufferSize];
    int64_t length = ReadSmallFile(std::string(procRoot) + "/stat", buffer, sizeof buffer);
    if (length < 0) return 0;
    static constexpr char cBootLine[] = "btime ";
    const char* end = buffer + length;
    for (const char* line = buffer; line < end;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!lineEnd) lineEnd = end;
        if (static_cast<size_t>(lineEnd - line) > sizeof cBootLine - 1 &&
            std::memcmp(line, cBootLine, sizeof cBootLine - 1) == 0) {
            uint64_t seconds = 0;
            const ConstData digits = DigitRun(line + sizeof cBootLine - 1, lineEnd);
            if (ReadStrictDecimal(digits, INT64_MAX, seconds) != NumeralFault::cNone) return 0;
            return static_cast<int64_t>(seconds);
        }
        line = lineEnd + 1;
    }
    return 0;
}

bool ParseProcessStat(const char* text, uint32_t length, int64_t bootSeconds, int64_t ticksPerSecond,
                      ProcessRecord& record) {
    const char* end = text + length;
    const char* open = static_cast<const char*>(std::memchr(text, '(', length));
    if (!open) return false;
    const char* close = nullptr;
    for (const char* p = end; p > open + 1;) {
        --p;
        if (*p == ')') {
            close = p;
            break;
        }
    }
    if (!close) return false;
    size_t nameLength = static_cast<size_t>(close - open - 1);
    if (nameLength + 1 > sizeof record.name) return false;
    if (std::memchr(open + 1, '\0', nameLength)) return false;

    const char* p = close + 1;
    uint64_t ticks = 0;
    for (uint32_t field = 0; field < cStartFieldAfterName; ++field) {
        if (p >= end || *p != ' ') return false;
        ++p;
        const char* fieldStart = p;
        while (p < end && *p != ' ' && *p != '\n') ++p;
        if (field + 1 < cStartFieldAfterName) continue;
        const ConstData startTicks(fieldStart, static_cast<uint32_t>(p - fieldStart));
        if (ReadStrictDecimal(startTicks, UINT64_MAX, ticks) != NumeralFault::cNone) return false;
    }
    if (ticksPerSecond <= 0) return false;
    uint64_t offset = ticks / static_cast<uint64_t>(ticksPerSecond);
    if (bootSeconds < 0 || offset > static_cast<uint64_t>(INT64_MAX / 1000000 - bootSeconds)) return false;

    std::memcpy(record.name, open + 1, nameLength);
    record.name[nameLength] = '\0';
    record.start = Instant((bootSeconds + static_cast<int64_t>(offset)) * 1000000);
    return true;
}

bool ReadProcessRecord(const char* procRoot, uint32_t pid, int64_t bootSeconds, ProcessRecord& record) {
    char buffer[cStatBufferSize];
    std::string path = std::string(procRoot) + "/" + std::to_string(pid) + "/stat";
    int64_t length = ReadSmallFile(path, buffer, sizeof buffer);
    if (length <= 0) return false;
    return ParseProcessStat(buffer, static_cast<uint32_t>(length), bootSeconds, sysconf(_SC_CLK_TCK), record);
}

}  // namespace UnixPlatform
