/*
 * Checks two stacks of fixed-size units that fill their space from the high end down. One gets its
 * whole storage at construction and throws when it is full; the other starts in a base space and
 * links in further pieces as it grows. The PieceStack fixture writes into each unit its index
 * counted from the bottom, so the value at depth d must be Depth() - 1 - d, whichever piece holds
 * it. The typed tests store std::string, so elements need proper construction and destruction.
 */
#include "foundation/containers/FiniteStack.h"
#include "foundation/containers/Stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FiniteStackBaseTest, GrowsDownwardAndThrowsWhenFull) {
    alignas(4) byte storage[12];
    FiniteStackBase stack(storage, 4, 3);
    EXPECT_EQ(stack.Top(), nullptr);
    void* first = stack.Allocate(4);
    // The first unit ends at the end of the storage: 12 - 4 = 8. The third then lands at offset 0.
    EXPECT_EQ(first, storage + 8);
    stack.Allocate(4);
    void* third = stack.Allocate(4);
    EXPECT_EQ(third, storage);
    EXPECT_TRUE(stack.IsFull());
    EXPECT_THROW(stack.Allocate(4), StackFull);
    // The failed allocation must leave the depth and the top unit as they were.
    EXPECT_EQ(stack.Depth(), 3u);
    EXPECT_EQ(stack.Top(), storage);
    // Depth counts from the top, so with three units depth 2 is the oldest and depth 3 is already
    // outside and gives null.
    EXPECT_EQ(stack.AtDepth(2), first);
    EXPECT_EQ(stack.AtDepth(3), nullptr);
    // The unit handed back here is the top one.
    stack.Release(third);
    EXPECT_EQ(stack.Depth(), 2u);
    stack.Pop(2);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Allocate(4), storage + 8);
}

TEST(FiniteStackBaseTest, StackFullIsNamed) {
    EXPECT_STREQ(StackFull().what(), "StackFull");
    const DebuggableException& base = StackFull();
    EXPECT_STREQ(base.what(), "StackFull");
}

TEST(FiniteStackTyped, PushPopAndFull) {
    FiniteStack<std::string, 2> stack;
    stack.Push("a");
    stack.Push("b");
    EXPECT_THROW(stack.Push("c"), StackFull);
    EXPECT_EQ(stack.Top(), "b");
    EXPECT_EQ(stack.AtDepth(1), "a");
    stack.Pop();
    EXPECT_EQ(stack.Top(), "a");
    // A hundred characters do not fit a string's inline buffer, so a missed destructor would leak
    // heap memory.
    stack.Push(std::string(100, 'x'));  // destroyed by the stack's destructor
}

// A 16-byte base space of 4-byte units: four units fit in the base.
class PieceStack : public ::testing::Test {
protected:
    alignas(16) byte m_base[16];
    // Declared after m_base, so the stack is destroyed before the bytes it points into.
    StackBase m_stack{Data(m_base, 16u), 4};

    void Push(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            // Read before Allocate raises the depth: the first unit gets 0, the thirteenth 12.
            uint32_t value = m_stack.Depth();
            *static_cast<uint32_t*>(m_stack.Allocate()) = value;
        }
    }
    // Dereferences without a null check, so d must be below Depth().
    uint32_t ValueAt(uint32_t d) const { return *static_cast<const uint32_t*>(m_stack.AtDepth(d)); }
    uint64_t TopPieceSize() const {
        return static_cast<uint64_t>(m_stack.TopPiece()->end - m_stack.TopPiece()->start);
    }
};

TEST_F(PieceStack, PiecesDoubleAndHoldTheirUnits) {
    Push(4);
    EXPECT_EQ(m_stack.TopPiece(), m_stack.BasePiece());
    EXPECT_EQ(m_stack.Top(), m_base);
    Push(1);  // the fifth unit needs a piece of 32 bytes
    EXPECT_NE(m_stack.TopPiece(), m_stack.BasePiece());
    EXPECT_EQ(TopPieceSize(), 32u);
    // Pieces are linked from the newest to the older one beneath.
    EXPECT_EQ(m_stack.TopPiece()->next, m_stack.BasePiece());
    Push(7);  // twelve units: both pieces full
    EXPECT_EQ(TopPieceSize(), 32u);
    Push(1);  // the thirteenth needs a piece of 64 bytes
    EXPECT_EQ(TopPieceSize(), 64u);
    EXPECT_EQ(m_stack.Depth(), 13u);
    EXPECT_EQ(ValueAt(0), 12u);
    EXPECT_EQ(ValueAt(12), 0u);
    // Walks from the 64-byte piece through the 32-byte one into the base, so a wrong step at
    // either border shows up as a wrong value.
    for (uint32_t d = 0; d < 13; ++d) EXPECT_EQ(ValueAt(d), 12 - d);
    EXPECT_EQ(m_stack.AtDepth(13), nullptr);
}

TEST_F(PieceStack, PopCachesOnePieceAndReusesIt) {
    Push(5);
    const StackBase::Piece* piece = m_stack.TopPiece();
    m_stack.Pop();  // the 32-byte piece empties and is kept
    EXPECT_EQ(m_stack.TopPiece(), m_stack.BasePiece());
    EXPECT_EQ(m_stack.FreePiece(), piece);
    // The kept piece goes back into use at the same address, which leaves no free piece behind.
    Push(1);
    EXPECT_EQ(m_stack.TopPiece(), piece);
    EXPECT_EQ(m_stack.FreePiece(), nullptr);
    EXPECT_EQ(ValueAt(0), 4u);
    EXPECT_EQ(ValueAt(1), 3u);
}

TEST_F(PieceStack, PopManyCrossesPieces) {
    Push(20);  // base 4 + 8 + 8 of the 64-byte piece
    // Takes 8 units from the 64-byte piece and 2 from the 32-byte one, leaving 4 + 6 = 10.
    m_stack.Pop(10u);
    EXPECT_EQ(m_stack.Depth(), 10u);
    EXPECT_EQ(TopPieceSize(), 32u);
    EXPECT_EQ(ValueAt(0), 9u);
    EXPECT_EQ(ValueAt(9), 0u);
    m_stack.Pop(6u);  // exactly empties the 32-byte piece
    EXPECT_EQ(m_stack.TopPiece(), m_stack.BasePiece());
    EXPECT_EQ(m_stack.Top(), m_base);
    EXPECT_EQ(ValueAt(0), 3u);
    // Writes 4 and 5 on top of the four base units, so depth 2 is the base's newest value, 3.
    Push(2);
    EXPECT_EQ(ValueAt(0), 5u);
    EXPECT_EQ(ValueAt(2), 3u);
}

TEST_F(PieceStack, PopAllFreesEveryPiece) {
    Push(13);
    m_stack.Pop(13u);
    EXPECT_TRUE(m_stack.IsEmpty());
    EXPECT_EQ(m_stack.TopPiece(), m_stack.BasePiece());
    EXPECT_EQ(m_stack.FreePiece(), nullptr);
    Push(13);
    // The thirteenth unit was alone in its piece, so this pop leaves a cached piece that PopAll
    // must free as well.
    m_stack.Pop();
    m_stack.PopAll();
    EXPECT_EQ(m_stack.FreePiece(), nullptr);
    EXPECT_EQ(m_stack.TopPiece(), m_stack.BasePiece());
    Push(30);  // the destructor frees these (checked by the leak sanitizer)
}

TEST(StackBaseEmptyBase, GrowsFromNothing) {
    // With no base space even the first Allocate has to obtain a piece.
    StackBase stack(Data(), 8);
    for (uint64_t i = 0; i < 40; ++i) *static_cast<uint64_t*>(stack.Allocate()) = i;
    for (uint32_t d = 0; d < 40; ++d) EXPECT_EQ(*static_cast<uint64_t*>(stack.AtDepth(d)), 39u - d);
}

TEST(StackTyped, HoldsObjects) {
    Stack<std::string, 2> stack;
    // Ten pushes succeed, so the template's 2 is no limit here, unlike in FiniteStack.
    for (int i = 0; i < 10; ++i) stack.Push(std::to_string(i) + std::string(30, '.'));
    EXPECT_EQ(stack.Top().substr(0, 1), "9");
    EXPECT_EQ(stack.AtDepth(9).substr(0, 1), "0");
    stack.Pop(5);
    EXPECT_EQ(stack.Top().substr(0, 1), "4");
}

}  // namespace
