// KnownProcesses: what a process table's refresh learnt of each process of
// the process file system, so that the next refresh reads again only what
// may have changed. A process seen before is held by an open descriptor on
// its "comm" file: the descriptor stays bound to that very process, so a read
// that fails says the process is gone (its number, if listed again, is a new
// process), and a read that succeeds gives its current short name (a name
// set by prctl or exec changes neither the number nor the start time). Its
// start time, fixed for the process's life, is kept from the first read of
// its "stat" record. A refresh that asks for every listed process thus gives
// the records a full read of every "stat" file would give.
//
// Over a tree that is not a process file system (a test's own directory, or
// a mode asked for by name) every record is read in full each time. Owned by
// one process table; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "runtime/files/FileDescriptor.h"
#include "runtime/unix/UnixProcessRecord.h"

class KnownProcesses {
public:
    enum class Reading {
        // Known processes are checked through their held "comm" files.
        cByDifference,
        // Every "stat" record is read in full at every refresh.
        cFullWalk,
    };

    // At most this many descriptors are held (and never more than a quarter
    // of the descriptor limit): the processes past it are read in full.
    static constexpr uint32_t cMaxHeldProcesses = 8192;

    // reading is cFullWalk whatever was asked when procRoot is not a process
    // file system.
    KnownProcesses(const char* procRoot, Reading reading);
    KnownProcesses(const KnownProcesses&) = delete;
    KnownProcesses& operator=(const KnownProcesses&) = delete;

    // The processes asked for after this call are the ones still listed.
    void BeginRefresh();
    // The record ReadProcessRecord would give for pid, read again only as far
    // as it may have changed; false, as there, for a process that cannot be
    // read (gone, not a process, a name that does not fit). Throws
    // std::bad_alloc only.
    bool Record(uint32_t pid, int64_t bootSeconds, UnixPlatform::ProcessRecord& record);
    // Forgets (and closes the files of) the processes not asked for since
    // BeginRefresh.
    void EndRefresh();

    bool ByDifference() const { return m_reading == Reading::cByDifference; }
    uint32_t HeldCount() const { return static_cast<uint32_t>(m_known.size()); }

private:
    struct Known {
        FileDescriptor comm;
        // Whole seconds from the boot to the start.
        int64_t startAfterBoot = 0;
        uint32_t refresh = 0;
    };

    bool ReadNew(uint32_t pid, int64_t bootSeconds, UnixPlatform::ProcessRecord& record);

    std::string m_procRoot;
    Reading m_reading;
    uint32_t m_maxHeld;
    uint32_t m_refresh = 0;
    std::unordered_map<uint32_t, Known> m_known;
};
