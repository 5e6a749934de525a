// ProcessCounts: the running application instances a usage query knows of,
// one ProcessIdentity per {path, name, process start time} with its instance
// count, newest first, as the measure log's application records name them.
// Owns its identities and their copies of the texts; one thread (the main
// thread).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/processes/LogMeasureEventType.h"

struct ProcessIdentity {
    Instant startTime;
    std::string name;
    std::string path;
    uint32_t count = 0;
    ProcessIdentity* next = nullptr;

    ConstData Name() const { return ConstData(name); }
    ConstData Path() const { return ConstData(path); }
    // Path and name equal ignoring ASCII case, and the same start time.
    bool IsSame(ConstData otherPath, ConstData otherName, Instant otherStartTime) const;
};

class ProcessCounts {
public:
    ProcessCounts() = default;
    ~ProcessCounts() { Reset(); }
    ProcessCounts(const ProcessCounts&) = delete;
    ProcessCounts& operator=(const ProcessCounts&) = delete;

    // Puts a new identity with copies of the texts first, unless the same
    // identity is present already (then nothing changes). Throws std::bad_alloc.
    void AddIdentify(ConstData path, ConstData name, Instant startTime, uint32_t count);
    // An application start (AppStart) adds one instance to the same identity,
    // or puts a new identity with one instance first; the identity is
    // returned. An end (AppEnd) takes one from the same identity while it has
    // any and returns it; an end without a counted instance, and every other
    // type, change nothing and return null. Throws std::bad_alloc.
    ProcessIdentity* UpdateCounts(LogMeasureEventType type, ConstData path, ConstData name, Instant startTime);
    // Every count 0; the identities stay.
    void ZeroCounts();
    // Releases every identity; the list becomes empty.
    void Reset();

    // The newest identity, or null; follow next for the older ones.
    ProcessIdentity* First() const { return m_first; }
    // The identity equal to the given one, or null.
    ProcessIdentity* Find(ConstData path, ConstData name, Instant startTime) const;

private:
    ProcessIdentity* PutFirst(ConstData path, ConstData name, Instant startTime, uint32_t count);

    ProcessIdentity* m_first = nullptr;
};
