// The resident trim against the kernel's own accounting (/proc/self/smaps,
// read here independently of the page map the trim reads): the resident
// pages of a private read-only file mapping go, written copies stay with
// their bytes, and the whole process keeps running with its data intact
// after its loaded objects' code is trimmed, again and again.
#include "runtime/processes/ResidentCodeTrim.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/FileSystemCalls.h"
#include "support/TestSupport.h"

namespace {

const size_t gPageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
constexpr size_t cFilePages = 16;

struct SmapsMapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string perms;
    std::string path;
    long rssKilobytes = 0;
    long anonymousKilobytes = 0;
};

std::vector<SmapsMapping> ReadSmaps() {
    std::vector<SmapsMapping> mappings;
    std::ifstream file("/proc/self/smaps");
    for (std::string line; std::getline(file, line);) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, perms) == 3 && line.find(':') > line.find(' ')) {
            SmapsMapping mapping;
            mapping.start = start;
            mapping.end = end;
            mapping.perms = perms;
            const size_t slash = line.find('/');
            if (slash != std::string::npos) mapping.path = line.substr(slash);
            mappings.push_back(mapping);
            continue;
        }
        if (mappings.empty()) continue;
        if (line.rfind("Rss:", 0) == 0) mappings.back().rssKilobytes = std::strtol(line.c_str() + 4, nullptr, 10);
        if (line.rfind("Anonymous:", 0) == 0)
            mappings.back().anonymousKilobytes = std::strtol(line.c_str() + 10, nullptr, 10);
    }
    return mappings;
}

// Resident kilobytes of the mappings inside [start, end).
long ResidentKilobytesIn(uintptr_t start, uintptr_t end) {
    long total = 0;
    for (const SmapsMapping& mapping : ReadSmaps()) {
        if (mapping.start >= start && mapping.end <= end) total += mapping.rssKilobytes;
    }
    return total;
}

// A scratch file of cFilePages pages, page i filled with the byte 'a' + i,
// mapped private and read-only.
class MappedFile {
public:
    MappedFile() {
        const std::string path = m_dir / "pages";
        std::string bytes;
        for (size_t i = 0; i < cFilePages; ++i) bytes.append(gPageSize, static_cast<char>('a' + i));
        testsupport::WriteWholeFile(path, bytes);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_start = static_cast<char*>(mmap(nullptr, Length(), PROT_READ, MAP_PRIVATE, fd, 0));
        close(fd);
    }
    ~MappedFile() {
        if (m_start != MAP_FAILED) munmap(m_start, Length());
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Mapped() const { return m_start != MAP_FAILED; }
    char* Page(size_t i) const { return m_start + i * gPageSize; }
    size_t Length() const { return cFilePages * gPageSize; }
    uintptr_t Start() const { return reinterpret_cast<uintptr_t>(m_start); }
    uintptr_t End() const { return Start() + Length(); }
    long ResidentKilobytes() const { return ResidentKilobytesIn(Start(), End()); }

    // Reads every page (each becomes resident).
    void TouchAll() const {
        volatile char sink = 0;
        for (size_t i = 0; i < cFilePages; ++i) sink = sink + *Page(i);
        (void)sink;
    }
    // Gives page i a written copy of its own, as a debugger's breakpoint or a
    // text relocation does: made writable for the write, read-only again after.
    bool WriteCopy(size_t i, char byte) const {
        if (mprotect(Page(i), gPageSize, PROT_READ | PROT_WRITE) != 0) return false;
        *Page(i) = byte;
        return mprotect(Page(i), gPageSize, PROT_READ) == 0;
    }

private:
    testsupport::TempDir m_dir;
    char* m_start = static_cast<char*>(MAP_FAILED);
};

TEST(ResidentCodeTrim, DropsTheFilePagesOfARangeAndKeepsWrittenCopies) {
    struct Row {
        const char* name;
        bool touch;
        std::vector<size_t> written;
    };
    const Row rows[] = {
        {"nothing resident", false, {}},
        {"all resident, none written", true, {}},
        {"the first page written", true, {0}},
        {"the last page written", true, {cFilePages - 1}},
        {"pages apart written", true, {1, 5, 6, 12}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MappedFile file;
        ASSERT_TRUE(file.Mapped());
        if (row.touch) file.TouchAll();
        for (size_t page : row.written) ASSERT_TRUE(file.WriteCopy(page, '#'));
        const size_t resident = row.touch ? cFilePages : 0;
        ASSERT_EQ(file.ResidentKilobytes(), static_cast<long>(resident * gPageSize / 1024));

        const ResidentTrimResult result = DropCleanFilePages(file.Page(0), file.Length());

        EXPECT_TRUE(result.pageMapRead);
        EXPECT_EQ(result.pagesDropped, resident - row.written.size());
        EXPECT_EQ(result.pagesKept, row.written.size());
        EXPECT_EQ(file.ResidentKilobytes(), static_cast<long>(row.written.size() * gPageSize / 1024));
        for (size_t i = 0; i < cFilePages; ++i) {
            SCOPED_TRACE(i);
            const bool written = std::find(row.written.begin(), row.written.end(), i) != row.written.end();
            EXPECT_EQ(*file.Page(i), written ? '#' : static_cast<char>('a' + i));
        }
    }
}

TEST(ResidentCodeTrim, ARangeIsRoundedOutToWholePagesAndAnEmptyOneDropsNothing) {
    MappedFile file;
    ASSERT_TRUE(file.Mapped());
    file.TouchAll();
    EXPECT_EQ(DropCleanFilePages(file.Page(3), 0).pagesDropped, 0u);
    EXPECT_EQ(file.ResidentKilobytes(), static_cast<long>(cFilePages * gPageSize / 1024));

    // From the middle of page 2 to one byte into page 4: pages 2, 3 and 4.
    const ResidentTrimResult result = DropCleanFilePages(file.Page(2) + gPageSize / 2, gPageSize + gPageSize / 2 + 1);
    EXPECT_EQ(result.pagesDropped, 3u);
    EXPECT_EQ(file.ResidentKilobytes(), static_cast<long>((cFilePages - 3) * gPageSize / 1024));
}

// Makes every open fail, or every read, through the file layer's seam.
void FailOpenOrRead(FileSystemCallsOverride& calls, bool failOpen) {
    if (failOpen) {
        calls.Calls().Open = [](const char*, int, mode_t) {
            errno = EACCES;
            return -1;
        };
    } else {
        calls.Calls().PRead = [](int, void*, size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
    }
}

TEST(ResidentCodeTrim, WithoutThePageMapNothingIsDropped) {
    struct Row {
        const char* name;
        bool failOpen;
    };
    const Row rows[] = {{"the page map does not open", true}, {"the page map does not read", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MappedFile file;
        ASSERT_TRUE(file.Mapped());
        file.TouchAll();
        ResidentTrimResult result;
        {
            FileSystemCallsOverride calls;
            FailOpenOrRead(calls, row.failOpen);
            result = DropCleanFilePages(file.Page(0), file.Length());
        }
        EXPECT_EQ(result.pageMapRead, !row.failOpen);
        EXPECT_EQ(result.pagesDropped, 0u);
        EXPECT_EQ(file.ResidentKilobytes(), static_cast<long>(cFilePages * gPageSize / 1024));
    }
}

// VmRSS of /proc/self/status, in kilobytes.
long StatusResidentKilobytes() {
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

TEST(ResidentCodeTrim, TheResidentSetIsTheKernelsAndZeroWhenItCannotBeRead) {
    // Two readings a moment apart: within a megabyte of each other.
    const long status = StatusResidentKilobytes();
    const long statm = static_cast<long>(ResidentKilobytes());
    ASSERT_GT(status, 0);
    EXPECT_NEAR(statm, status, 1024);

    struct Row {
        const char* name;
        bool failOpen;
    };
    const Row rows[] = {{"statm does not open", true}, {"statm does not read", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileSystemCallsOverride calls;
        FailOpenOrRead(calls, row.failOpen);
        EXPECT_EQ(ResidentKilobytes(), 0u);
    }
}

// Written data of this program, which the trim must leave as it is.
int gWrittenNumber = 7;

struct ProgramMemory {
    long codeKilobytes = 0;       // resident, in executable mappings of this program's file
    long anonymousKilobytes = 0;  // written copies in mappings of this program's file
};

std::string ThisProgramsPath() {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

// Reads every page of this program's code, so that all of it is resident
// (a forked child starts with the file's pages unmapped).
void TouchThisProgramsCode() {
    const std::string self = ThisProgramsPath();
    volatile char sink = 0;
    for (const SmapsMapping& mapping : ReadSmaps()) {
        if (mapping.path != self || mapping.perms.find('x') == std::string::npos) continue;
        for (uintptr_t page = mapping.start; page < mapping.end; page += gPageSize)
            sink = sink + *reinterpret_cast<const volatile char*>(page);
    }
    (void)sink;
}

ProgramMemory ThisProgramsMemory() {
    const std::string self = ThisProgramsPath();
    ProgramMemory memory;
    if (self.empty()) return memory;
    for (const SmapsMapping& mapping : ReadSmaps()) {
        if (mapping.path != self) continue;
        if (mapping.perms.find('x') != std::string::npos) memory.codeKilobytes += mapping.rssKilobytes;
        memory.anonymousKilobytes += mapping.anonymousKilobytes;
    }
    return memory;
}

TEST(ResidentCodeTrim, TheLoadedObjectsKeepWorkingAfterTheirCodeIsTrimmedAgainAndAgain) {
    // In a child: the trim's effect on the whole process stays there.
    const int status = testsupport::RunInChild([] {
        gWrittenNumber = 42;
        std::string onTheHeap(100000, 'h');
        TouchThisProgramsCode();
        const ProgramMemory before = ThisProgramsMemory();
        if (before.codeKilobytes == 0 || before.anonymousKilobytes == 0) return 10;
        for (int round = 0; round < 3; ++round) {
            const ResidentTrimResult result = TrimLoadedObjectCode();
            const ProgramMemory after = ThisProgramsMemory();
            if (!result.pageMapRead || (round == 0 && result.pagesDropped == 0)) return 20 + round;
            // Only the code this loop runs comes back.
            if (after.codeKilobytes >= before.codeKilobytes) return 30 + round;
            // Relocated data (the GOT, RELRO) and written data keep their copies.
            if (after.anonymousKilobytes < before.anonymousKilobytes) return 40 + round;
        }
        // Calls through the libraries' relocations and the data still work.
        if (gWrittenNumber != 42 || onTheHeap != std::string(100000, 'h')) return 50;
        std::ostringstream text;
        text << gWrittenNumber << ' ' << std::strlen(onTheHeap.c_str());
        return text.str() == "42 100000" ? 0 : 51;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
