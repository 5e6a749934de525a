// ThreadKiller::m_kill: the process-wide kill flag. Every stop request of run
// control sets it and nothing ever clears it; the I/O manager, the pipe
// threads and the download handlers poll it from their own threads.
#pragma once

#include <atomic>

struct ThreadKiller {
    static std::atomic<bool> m_kill;
};
