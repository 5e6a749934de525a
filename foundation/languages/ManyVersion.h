// Many-part versions: sequences of unsigned 32-bit parts compared part by
// part, where a version is taken to go on with zero parts ('1,2' is
// '1,2,0,0'). ConstManyVersionRef is a view that never owns;
// ManyVersionOfSize holds its parts in place. Plain values; any thread.
#pragma once

#include <cstdint>

namespace ManyVersion {
// The part count of every version the system makes.
inline constexpr unsigned fixedSize = 128;
}  // namespace ManyVersion

struct ConstManyVersionRef {
    const uint32_t* begin;
    const uint32_t* end;

    ConstManyVersionRef() : begin(nullptr), end(nullptr) {}
    ConstManyVersionRef(const uint32_t* b, const uint32_t* e) : begin(b), end(e) {}

    uint32_t Size() const { return static_cast<uint32_t>(end - begin); }
    bool IsEmpty() const { return begin == end; }
    // Part i, or 0 beyond the view's end.
    uint32_t Part(uint32_t i) const { return i < Size() ? begin[i] : 0; }
};

template <unsigned N>
struct ManyVersionOfSize {
    uint32_t parts[N];

    operator ConstManyVersionRef() const {  // NOLINT: versions are passed as views
        return ConstManyVersionRef(parts, parts + N);
    }
};

bool operator==(ConstManyVersionRef a, ConstManyVersionRef b);
inline bool operator!=(ConstManyVersionRef a, ConstManyVersionRef b) { return !(a == b); }
// Ordered by the first part in which they differ; true when none differs.
bool operator<=(ConstManyVersionRef a, ConstManyVersionRef b);

// Every part of a is at least the part of b.
bool Dominates(ConstManyVersionRef a, ConstManyVersionRef b);
bool StrictlyDominates(ConstManyVersionRef a, ConstManyVersionRef b);
// Neither dominates the other.
bool Conflicts(ConstManyVersionRef a, ConstManyVersionRef b);

// The plain versions decide only when neither side has any many-part
// version (both views without parts); otherwise the many-part versions.
bool SameVersions(uint32_t versionA, ConstManyVersionRef a, uint32_t versionB, ConstManyVersionRef b);

// The view without its trailing zero parts; empty for the all-zero version.
ConstManyVersionRef WithoutTrailingZeroes(ConstManyVersionRef v);
// Part-wise maximum and minimum; parts beyond 128 are not taken.
ManyVersionOfSize<ManyVersion::fixedSize> Sup(ConstManyVersionRef a, ConstManyVersionRef b);
ManyVersionOfSize<ManyVersion::fixedSize> Inf(ConstManyVersionRef a, ConstManyVersionRef b);

// CRC-32/BZIP2 of the parts without trailing zeros, each as 4 bytes least
// significant first; the all-zero version gives 0.
uint32_t CRC(ConstManyVersionRef v);
