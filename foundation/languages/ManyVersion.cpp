/*
 * Compares, combines and checksums versions of different lengths. Comparisons walk the parts both
 * sides have, then look at what is left of the longer side, so trailing zeros never change an
 * answer. The order of <= covers every pair of versions, while Dominates is only partial: two
 * versions that conflict are still ordered by <=.
 */
#include "foundation/languages/ManyVersion.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/ChecksumReceiver.h"

namespace {

using FullManyVersion = ManyVersionOfSize<ManyVersion::fixedSize>;

uint32_t CommonSize(ConstManyVersionRef a, ConstManyVersionRef b) { return std::min(a.Size(), b.Size()); }

// All parts of v from index from on are 0.
bool ZeroFrom(ConstManyVersionRef v, uint32_t from) {
    for (uint32_t i = from; i < v.Size(); ++i)
        if (v.begin[i] != 0) return false;
    return true;
}

ConstManyVersionRef After(ConstManyVersionRef v, uint32_t i) {
    if (i >= v.Size()) return ConstManyVersionRef(v.end, v.end);
    return ConstManyVersionRef(v.begin + i + 1, v.end);
}

FullManyVersion Zero() {
    FullManyVersion v;
    std::fill(v.parts, v.parts + ManyVersion::fixedSize, 0u);
    return v;
}

}  // namespace

bool operator==(ConstManyVersionRef a, ConstManyVersionRef b) {
    uint32_t common = CommonSize(a, b);
    if (!std::equal(a.begin, a.begin + common, b.begin)) return false;
    return ZeroFrom(a, common) && ZeroFrom(b, common);
}

bool operator<=(ConstManyVersionRef a, ConstManyVersionRef b) {
    uint32_t common = CommonSize(a, b);
    for (uint32_t i = 0; i < common; ++i)
        if (a.begin[i] != b.begin[i]) return a.begin[i] < b.begin[i];
    // The common parts are equal, so only a nonzero part left in a can make it larger: '1,2,0' <=
    // '1,2' holds, '1,2,1' <= '1,2' does not.
    return ZeroFrom(a, common);
}

bool Dominates(ConstManyVersionRef a, ConstManyVersionRef b) {
    uint32_t common = CommonSize(a, b);
    for (uint32_t i = 0; i < common; ++i)
        if (a.begin[i] < b.begin[i]) return false;
    // Parts left over in a face zeros and cannot be smaller; only those left over in b can spoil
    // the result.
    return ZeroFrom(b, common);
}

bool StrictlyDominates(ConstManyVersionRef a, ConstManyVersionRef b) { return Dominates(a, b) && a != b; }

bool Conflicts(ConstManyVersionRef a, ConstManyVersionRef b) {
    uint32_t common = CommonSize(a, b);
    uint32_t i = 0;
    while (i < common && a.begin[i] == b.begin[i]) ++i;
    // Whatever follows faces zeros on the other side, so the longer version dominates and there is
    // no conflict.
    if (i == common) return false;
    // The side with the larger part here must dominate on all that follows.
    if (a.begin[i] > b.begin[i]) return !Dominates(After(a, i), After(b, i));
    // For '1,3' and '2,1' b leads at the first part but trails at the second, so neither dominates
    // and the result is true.
    return !Dominates(After(b, i), After(a, i));
}

bool SameVersions(uint32_t versionA, ConstManyVersionRef a, uint32_t versionB, ConstManyVersionRef b) {
    if (a.IsEmpty() && b.IsEmpty()) return versionA == versionB;
    // An empty view equals an all-zero one here, even when the plain versions differ.
    return a == b;
}

ConstManyVersionRef WithoutTrailingZeroes(ConstManyVersionRef v) {
    const uint32_t* end = v.end;
    while (end != v.begin && end[-1] == 0) --end;
    return ConstManyVersionRef(v.begin, end);
}

FullManyVersion Sup(ConstManyVersionRef a, ConstManyVersionRef b) {
    FullManyVersion result = Zero();
    uint32_t size = std::min<uint32_t>(std::max(a.Size(), b.Size()), ManyVersion::fixedSize);
    // Part gives 0 past the end of the shorter side, so the extra parts of the longer one are
    // kept.
    for (uint32_t i = 0; i < size; ++i) result.parts[i] = std::max(a.Part(i), b.Part(i));
    return result;
}

FullManyVersion Inf(ConstManyVersionRef a, ConstManyVersionRef b) {
    FullManyVersion result = Zero();
    // Past the shorter side the minimum is 0, which Zero has already put there.
    uint32_t size = std::min<uint32_t>(CommonSize(a, b), ManyVersion::fixedSize);
    for (uint32_t i = 0; i < size; ++i) result.parts[i] = std::min(a.begin[i], b.begin[i]);
    return result;
}

uint32_t CRC(ConstManyVersionRef v) {
    // Equal versions must give equal checksums: '1,2' and '1,2,0' both feed the same 8 bytes.
    ConstManyVersionRef parts = WithoutTrailingZeroes(v);
    ChecksumReceiver checksum;
    checksum.Start();
    for (const uint32_t* p = parts.begin; p != parts.end; ++p) {
        byte field[4];
        uint32_t part = *p;
        Data(field, 4u) << LittleEndian<4>(part);
        checksum.Receive(ConstData(field, 4u));
    }
    checksum.ReceiveEnd();
    return ~checksum.Register();
}
