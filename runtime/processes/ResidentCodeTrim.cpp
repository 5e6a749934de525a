/*
 * Reads this process's page map to tell unmodified file pages from private copies, and gives the
 * former back with madvise. TrimLoadedObjectCode opens the map once and lets dl_iterate_phdr call
 * TrimObject for each loaded object, which passes its segments without write permission to
 * DropRange; DropCleanFilePages hands DropRange a single range instead. DropRange gathers
 * neighbouring droppable pages into a DropRun, and DropTheRun makes the system call and adds to
 * the shared result. ResidentKilobytes stands apart and parses the resident size from statm.
 */
#include "runtime/processes/ResidentCodeTrim.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"

namespace {

constexpr char cPageMapPath[] = "/proc/self/pagemap";
constexpr char cMemorySizesPath[] = "/proc/self/statm";
// The page map's entry bits (the kernel's Documentation/admin-guide/mm/pagemap.rst).
constexpr uint64_t cPagePresent = uint64_t{1} << 63;
constexpr uint64_t cPageSwapped = uint64_t{1} << 62;
constexpr uint64_t cPageFileOrSharedAnon = uint64_t{1} << 61;
// Entries read at a time: 4 KB of stack, 2 MB of address space.
constexpr size_t cEntriesPerRead = 512;

// A run of droppable pages (file pages and pages not present), dropped in
// one call when any of them is resident.
struct DropRun {
    // Equal start and end mean that no run is open; otherwise the run covers [start, end).
    uintptr_t start = 0;
    uintptr_t end = 0;
    size_t residentPages = 0;
};

void DropTheRun(DropRun& run, ResidentTrimResult& result) {
    // A run without a resident page costs no system call, and pages count as dropped only when
    // madvise succeeds.
    if (run.residentPages != 0 &&
        madvise(reinterpret_cast<void*>(run.start), run.end - run.start, MADV_DONTNEED) == 0)
        result.pagesDropped += run.residentPages;
    run = DropRun();
}

// Reads count entries of the page map from the one for address; false when
// the read fails or comes short (an address beyond the map).
bool ReadEntries(int pageMap, uintptr_t address, size_t pageSize, uint64_t* entries, size_t count) {
    // The map has one 8-byte entry per page: with 4096-byte pages, address 0x3000 is entry 3, at
    // offset 24.
    const off_t offset = static_cast<off_t>(address / pageSize * sizeof(uint64_t));
    const size_t bytes = count * sizeof(uint64_t);
    return RETRY_pread(pageMap, entries, bytes, offset) == static_cast<ssize_t>(bytes);
}

void DropRange(int pageMap, uintptr_t start, uintptr_t end, ResidentTrimResult& result) {
    const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds outward to whole pages: with 4096-byte pages, 0x1234 to 0x2001 becomes 0x1000 to
    // 0x3000.
    start -= start % pageSize;
    end = (end + pageSize - 1) / pageSize * pageSize;
    DropRun run;
    uint64_t entries[cEntriesPerRead];
    for (uintptr_t address = start; address < end;) {
        const size_t count = std::min<size_t>(cEntriesPerRead, (end - address) / pageSize);
        // A failed read ends the walk, but the run gathered so far is still dropped after the
        // loop.
        if (!ReadEntries(pageMap, address, pageSize, entries, count)) break;
        for (size_t i = 0; i < count; ++i, address += pageSize) {
            const uint64_t entry = entries[i];
            const bool present = (entry & cPagePresent) != 0;
            // A swapped-out page is a private copy too, although it is not present, so it also
            // ends the run.
            const bool ownCopy = (present && !(entry & cPageFileOrSharedAnon)) || (entry & cPageSwapped);
            if (ownCopy) {
                // A swapped-out page is not resident, so it stays out of pagesKept.
                if (present) ++result.pagesKept;
                DropTheRun(run, result);
                continue;
            }
            // Absent pages extend a run rather than split it: file page, absent page, file page
            // become one call over three pages with residentPages 2.
            if (run.start == run.end) run.start = address;
            run.end = address + pageSize;
            if (present) ++run.residentPages;
        }
    }
    DropTheRun(run, result);
}

FileDescriptor OpenPageMap() { return FileDescriptor(RETRY_open(cPageMapPath, O_RDONLY)); }

struct ObjectWalk {
    int pageMap;
    uintptr_t vdso;
    ResidentTrimResult result;
};

int TrimObject(struct dl_phdr_info* info, size_t, void* data) {
    ObjectWalk& walk = *static_cast<ObjectWalk*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) || header.p_memsz == 0) continue;
        // p_vaddr is relative to the object's load address, so the two are added.
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        // The vDSO's segment holds its own ELF header: the kernel's pages, not a file's.
        if (walk.vdso >= start && walk.vdso < start + header.p_memsz) return 0;
        DropRange(walk.pageMap, start, start + header.p_memsz, walk.result);
    }
    // Zero tells dl_iterate_phdr to go on to the next object; any other value would end the walk.
    return 0;
}

}  // namespace

ResidentTrimResult DropCleanFilePages(const void* start, size_t length) {
    ResidentTrimResult result;
    if (length == 0) return result;
    const FileDescriptor pageMap = OpenPageMap();
    if (!pageMap.IsOpen()) return result;
    result.pageMapRead = true;
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    DropRange(pageMap.Get(), first, first + length, result);
    return result;
}

ResidentTrimResult TrimLoadedObjectCode() {
    const FileDescriptor pageMap = OpenPageMap();
    if (!pageMap.IsOpen()) return ResidentTrimResult();
    ObjectWalk walk{pageMap.Get(), static_cast<uintptr_t>(getauxval(AT_SYSINFO_EHDR)), ResidentTrimResult()};
    walk.result.pageMapRead = true;
    dl_iterate_phdr(TrimObject, &walk);
    return walk.result;
}

size_t ResidentKilobytes() {
    const FileDescriptor sizes(RETRY_open(cMemorySizesPath, O_RDONLY));
    if (!sizes.IsOpen()) return 0;
    // "size resident shared text lib data dirty", in pages.
    char text[128];
    // One byte is held back for the terminator, which also stops the digit loops below.
    const ssize_t got = RETRY_pread(sizes.Get(), text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    text[got] = '\0';
    const char* cursor = text;
    while (*cursor >= '0' && *cursor <= '9') ++cursor;
    if (*cursor != ' ') return 0;
    size_t pages = 0;
    for (++cursor; *cursor >= '0' && *cursor <= '9'; ++cursor) pages = pages * 10 + static_cast<size_t>(*cursor - '0');
    // A text starting "1500 320 " gives 320 pages, which is 1280 kilobytes with 4096-byte pages.
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}
