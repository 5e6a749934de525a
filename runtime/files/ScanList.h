#pragma once
// The owner of a scandir or scandirat listing: every entry and the array are
// freed when it goes, also when taking the names throws. A failed listing
// (count -1) holds nothing. One thread, the lister's.

#include <dirent.h>

#include <cstdlib>

struct ScanList {
    struct dirent** entries = nullptr;
    int count = 0;

    ScanList() = default;
    ~ScanList() {
        for (int i = 0; i < count; ++i) std::free(entries[i]);
        std::free(entries);
    }
    ScanList(const ScanList&) = delete;
    ScanList& operator=(const ScanList&) = delete;
};
