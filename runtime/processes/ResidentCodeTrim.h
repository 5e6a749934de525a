// Giving back the resident code and read-only data of the loaded objects
// (the executable and its shared libraries) that this process touched once
// and may not touch again: start-up, or a burst of work. Those pages are
// clean pages of files: dropping this process's mapping of them
// (MADV_DONTNEED) leaves them in the page cache, and a later touch maps them
// back with a minor fault, so nothing the process does changes; only its
// resident set falls to what it touches afterwards. A page that is not the
// file's own (a copy-on-write copy: text relocations, a debugger's
// breakpoint) or that was swapped out is never dropped, whatever mapping it
// lies in. Any thread; no allocation.
#pragma once

#include <cstddef>

struct ResidentTrimResult {
    // The page map was read (without it nothing is dropped).
    bool pageMapRead = false;
    // Resident file pages whose mapping was dropped.
    size_t pagesDropped = 0;
    // Resident pages left alone because they are not the file's own.
    size_t pagesKept = 0;
};

// Drops the resident pages of [start, start + length) (rounded out to whole
// pages) that /proc/self/pagemap shows as file pages, in runs, and keeps the
// others. The range must lie in private file mappings that nothing writes
// (code, read-only data): a file page of a writable private mapping may be
// written again afterwards, which a drop would not undo, but a page that was
// written is never dropped. Nothing is dropped when the page map cannot be
// opened or read (pageMapRead false, or the pages up to the failing read).
// An empty range drops nothing.
ResidentTrimResult DropCleanFilePages(const void* start, size_t length);

// DropCleanFilePages over every loadable segment of every loaded object that
// the loader maps without write permission (the executable's and each
// library's code and read-only data; never the writable segments, nor the
// part of them made read-only after relocation, PT_GNU_RELRO), except the
// kernel's vDSO. Walks the objects under the loader's lock
// (dl_iterate_phdr), so none of them is unloaded meanwhile. Safe to call
// repeatedly; each call drops what was touched since.
ResidentTrimResult TrimLoadedObjectCode();

// The process's resident set in kilobytes, from the second field of
// /proc/self/statm; 0 when that cannot be opened or read.
size_t ResidentKilobytes();
