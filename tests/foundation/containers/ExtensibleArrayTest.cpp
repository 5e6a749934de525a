/*
 * Checks an array that grows by adding sections, each twice the size of the one before, so that
 * elements keep their addresses. The SmallArray tests use the untyped base, with section 0 in
 * storage supplied by the caller, to check the offset arithmetic, growth and release. One test
 * fills the base to its limit. The typed tests check what the template adds: construction,
 * destruction order, deep copies and a constructor that throws.
 */
#include "foundation/containers/ExtensibleArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Four 4-byte elements in section 0: sections of 16, 32, 64, ... bytes.
class SmallArray : public ::testing::Test {
protected:
    static constexpr uint32_t cElementSize = 4;
    // Aligned because Fill writes uint32_t values into it; a plain byte array promises no such
    // alignment.
    alignas(16) byte m_storage[16];
    ExtensibleArrayBase m_array{cElementSize, Data(m_storage, 16u)};

    // Values restart at 0 on each call, so they equal the index only when the array was empty
    // before.
    void Fill(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) *static_cast<uint32_t*>(m_array.Allocate(cElementSize)) = i;
    }
};

// Section k starts at byte 16 * (2^k - 1), that is at 0, 16, 48 and 112. Index 11 is byte 44,
// which is 28 bytes into section 1; index 12 is byte 48, the start of section 2.
TEST_F(SmallArray, SectionArithmetic) {
    struct Row {
        uint32_t index;
        uint32_t section;
        uint32_t remainder;
    } rows[] = {
        {0, 0, 0}, {3, 0, 12}, {4, 1, 0}, {11, 1, 28}, {12, 2, 0}, {27, 2, 60}, {28, 3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        const uint32_t offset = row.index * cElementSize;
        EXPECT_EQ(m_array.SectionNumber(offset), row.section);
        EXPECT_EQ(m_array.Remainder(offset, row.section), row.remainder);
    }
    EXPECT_EQ(m_array.SectionSize(0), 16u);
    EXPECT_EQ(m_array.SectionSize(2), 64u);
    EXPECT_EQ(m_array.SectionSize(23), 16ull << 23);
}

TEST_F(SmallArray, ElementsLandInTheirSections) {
    // 4 + 8 + 16 elements fill sections 0 to 2 exactly. Section 3 must still be missing, as a
    // section is added only when an element needs it.
    Fill(28);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m_array[i], m_storage + 4 * i);
    EXPECT_TRUE(m_array.HasSection(1));
    EXPECT_TRUE(m_array.HasSection(2));
    EXPECT_FALSE(m_array.HasSection(3));
    // Elements of one section are contiguous; the next section starts afresh.
    EXPECT_EQ(static_cast<byte*>(m_array[11]) - static_cast<byte*>(m_array[4]), 28);
    EXPECT_EQ(static_cast<byte*>(m_array[27]) - static_cast<byte*>(m_array[12]), 60);
    for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(*static_cast<uint32_t*>(m_array[i]), i);
}

TEST_F(SmallArray, AddressesNeverMove) {
    Fill(6);
    void* fifth = m_array[5];
    void* first = m_array[0];
    // Goes on from section 1 into section 4; existing elements must not be copied to make room.
    Fill(100);
    EXPECT_EQ(m_array[5], fifth);
    EXPECT_EQ(m_array[0], first);
    EXPECT_EQ(*static_cast<uint32_t*>(fifth), 5u);
    EXPECT_EQ(m_array.GetLength(), 106u);
}

TEST_F(SmallArray, ReleaseKeepsRoomForTwiceTheRest) {
    Fill(28);
    // Two elements, 8 bytes, remain. Twice that is offset 16, which lies in section 1, so section
    // 1 stays and section 2 is freed. With nothing left, the second release frees section 1 too.
    m_array.Release(26u);
    EXPECT_EQ(m_array.GetLength(), 2u);
    EXPECT_TRUE(m_array.HasSection(1));
    EXPECT_FALSE(m_array.HasSection(2));
    EXPECT_EQ(*static_cast<uint32_t*>(m_array[1]), 1u);
    m_array.Release(2u);
    EXPECT_FALSE(m_array.HasSection(1));
    EXPECT_FALSE(m_array.HasSection(2));
}

TEST_F(SmallArray, ReleaseAtTheBoundaryAndReuse) {
    Fill(12);  // sections 0 and 1 full
    // Given an address, Release drops that element and all after it, here just the last one.
    m_array.Release(m_array[11]);
    EXPECT_EQ(m_array.GetLength(), 11u);
    EXPECT_TRUE(m_array.HasSection(1));  // 2 * 44 bytes lie in section 2, not allocated anyway
    Fill(20);                            // grows again through a fresh section 2
    EXPECT_EQ(m_array.GetLength(), 31u);
    EXPECT_TRUE(m_array.HasSection(3));
    // The second Fill began at index 11, so index 30 holds 30 - 11 = 19.
    EXPECT_EQ(*static_cast<uint32_t*>(m_array[30]), 19u);
    m_array.ReleaseAll();
    EXPECT_EQ(m_array.GetLength(), 0u);
    EXPECT_FALSE(m_array.HasSection(1));
}

TEST(ExtensibleArrayBaseLimits, CapacityIsTwentyFourSections) {
    // One-byte elements and a one-byte section 0: 2^24 - 1 elements in all.
    byte one[1];
    ExtensibleArrayBase array(1, Data(one, 1u));
    EXPECT_EQ(array.SectionNumber(0), 0u);
    EXPECT_EQ(array.SectionNumber(1), 1u);
    EXPECT_EQ(array.SectionNumber(2), 1u);
    EXPECT_EQ(array.SectionNumber(3), 2u);
    EXPECT_EQ(array.SectionNumber((1u << 24) - 2), 23u);
    EXPECT_EQ(array.SectionNumber(UINT32_MAX), 32u);  // no wrap of offset / size + 1
    for (uint32_t i = 0; i < (1u << 24) - 1; ++i) array.Allocate(1);
    // The 24 sections are full. The failed call must not raise the length.
    EXPECT_THROW(array.Allocate(1), std::bad_alloc);
    EXPECT_EQ(array.GetLength(), (1u << 24) - 1);
    void* last = array[(1u << 24) - 2];
    // Section 23 starts at index 2^23 - 1 and holds 2^23 elements, so the last one lies 2^23 - 1
    // bytes beyond its start.
    EXPECT_EQ(last, static_cast<byte*>(array[(1u << 23) - 1]) + ((1u << 23) - 1));
}

// Counts live objects so that construction and destruction can be checked.
struct Tracked {
    static inline int live = 0;
    // Where destructors record their values; null turns recording off.
    static inline std::vector<int>* destroyed = nullptr;
    int value;
    explicit Tracked(int v) : value(v) { ++live; }
    // Copies must be counted too, or destroying them would take live below the true number.
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    ~Tracked() {
        --live;
        if (destroyed) destroyed->push_back(value);
    }
};

TEST(ExtensibleArrayTyped, ConstructsInPlaceAndDestroysLastFirst) {
    std::vector<int> order;
    Tracked::destroyed = &order;
    {
        ExtensibleArray<Tracked, 2> array;
        for (int i = 0; i < 7; ++i) array.Emplace(i);
        EXPECT_EQ(Tracked::live, 7);
        Tracked* third = &array[2];
        for (int i = 7; i < 50; ++i) array.Emplace(i);
        EXPECT_EQ(&array[2], third);
        // Leaves values 0 to 9 and destroys 49 down to 10. The record is then cleared so that it
        // shows only what the array's own destructor does at the end of the block.
        array.Release(40u);
        EXPECT_EQ(Tracked::live, 10);
        EXPECT_EQ(order.front(), 49);
        EXPECT_EQ(order.back(), 10);
        order.clear();
    }
    EXPECT_EQ(Tracked::live, 0);
    std::vector<int> lastFirst = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(order, lastFirst);
    // The vector is local to this test, so the static pointer must not outlive it.
    Tracked::destroyed = nullptr;
}

TEST(ExtensibleArrayTyped, CopiesAreDeep) {
    ExtensibleArray<std::string, 1> a;
    a.Append("one");
    a.Append("two");
    a.Append("three");
    ExtensibleArray<std::string, 1> b(a);
    b[0] = "changed";
    EXPECT_EQ(a[0], "one");
    EXPECT_EQ(b.GetLength(), 3u);
    a = b;
    // Self-assignment must not destroy the elements before it has copied them.
    a = a;
    EXPECT_EQ(a[0], "changed");
    EXPECT_EQ(a.Last(), "three");
}

struct ThrowsOnSeven {
    explicit ThrowsOnSeven(int v) {
        if (v == 7) throw std::runtime_error("seven");
    }
};

TEST(ExtensibleArrayTyped, FailedConstructionLeavesArrayUnchanged) {
    ExtensibleArray<ThrowsOnSeven, 4> array;
    for (int i = 0; i < 4; ++i) array.Emplace(i);
    // The fifth constructor throws. If the length counted that place, the array would later
    // destroy an object that was never built; instead the next Emplace uses it.
    EXPECT_THROW(array.Emplace(7), std::runtime_error);
    EXPECT_EQ(array.GetLength(), 4u);
    array.Emplace(8);
    EXPECT_EQ(array.GetLength(), 5u);
}

}  // namespace
