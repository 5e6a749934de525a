// ProcessCounts: the running application instances a usage query knows of,
// one ProcessIdentity per {name, version text, file time} with its instance
// count, newest first. The measure log records an identity's name as its
// "path" field and its version text as its "name" field. Owns its
// identities and their copies of the texts; one thread (the main thread).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

struct ProcessIdentity {
    Instant fileTime;
    std::string name;
    std::string versionText;
    uint32_t count = 0;
    ProcessIdentity* next = nullptr;

    ConstData Name() const { return ConstData(name); }
    ConstData VersionText() const { return ConstData(versionText); }
    // Name and version text equal ignoring ASCII case, and the same file time.
    bool IsSame(ConstData otherName, ConstData otherVersionText, Instant otherFileTime) const;
};

class ProcessCounts {
public:
    ProcessCounts() = default;
    ~ProcessCounts() { Reset(); }
    ProcessCounts(const ProcessCounts&) = delete;
    ProcessCounts& operator=(const ProcessCounts&) = delete;

    // Puts a new identity with copies of the texts first, unless the same
    // identity is present already (then nothing changes). Throws std::bad_alloc.
    void AddIdentify(ConstData name, ConstData versionText, Instant fileTime, uint32_t count);
    // Every count 0; the identities stay.
    void ZeroCounts();
    // Releases every identity; the list becomes empty.
    void Reset();

    // The newest identity, or null; follow next for the older ones.
    ProcessIdentity* First() const { return m_first; }
    // The identity equal to the given one, or null.
    ProcessIdentity* Find(ConstData name, ConstData versionText, Instant fileTime) const;

private:
    ProcessIdentity* m_first = nullptr;
};
