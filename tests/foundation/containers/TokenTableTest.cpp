/*
 * Checks a lookup table laid over a static array of name and value rows, which ends with a row
 * whose name is null. That last row's value is the answer for unknown words through operator[],
 * while LookFor gives null for them. Words are compared as byte spans with a length, and Sorted()
 * tells whether the rows are in the order the table expects.
 */
#include "foundation/containers/TokenTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Differs from the values of the named rows, so a default cannot pass for a hit.
constexpr uint32_t cUnknown = 99;

const TokenTableAssociation<uint32_t> cFieldRows[] = {
    {"content-length", 1}, {"content-type", 2}, {"date", 3}, {"host", 4}, {"x-ziv-a", 5}, {nullptr, cUnknown},
};

TEST(TokenTableTest, FindsEveryRowAndDefaultsTheRest) {
    const TokenTable<uint32_t> table(cFieldRows);
    // The length leaves out the terminating row.
    EXPECT_EQ(table.GetLength(), 5u);
    EXPECT_TRUE(table.Sorted());
    for (const auto& row : cFieldRows) {
        if (!row.name) break;
        SCOPED_TRACE(row.name);
        ASSERT_NE(table.LookFor(row.name), nullptr);
        EXPECT_EQ(*table.LookFor(row.name), row.value);
        // Comparing addresses shows that the table hands out references into the caller's array,
        // so the array must outlive the table.
        EXPECT_EQ(&table[row.name], &row.value);
    }
    // Near misses of several kinds: a prefix of a row, a row with a byte added, another letter
    // case, and words sorting before the first and after the last row.
    const char* absent[] = {"", "a", "content", "content-lengthx", "Date", "dat", "zzz", "x-ziv-b"};
    for (const char* word : absent) {
        SCOPED_TRACE(word);
        EXPECT_EQ(table.LookFor(word), nullptr);
        EXPECT_EQ(table[word], cUnknown);
    }
}

TEST(TokenTableTest, WordsAreSpansNotTexts) {
    const TokenTable<uint32_t> table(cFieldRows);
    // A prefix of a longer text, and a span holding a NUL.
    const std::string text = "hostname";
    // Four bytes of "hostname" are "host", whatever follows them in memory.
    EXPECT_EQ(table[ConstData(text.data(), 4u)], 4u);
    const byte withNul[] = {'d', 'a', 't', 'e', 0};
    // The NUL counts as a fifth byte, so this is not "date".
    EXPECT_EQ(table[ConstData(withNul, 5u)], cUnknown);
    // A span that starts at a row's own name but is shorter is another word.
    EXPECT_EQ(table[ConstData(cFieldRows[2].name, 3u)], cUnknown);
}

TEST(TokenTableTest, OneRowAndNoRows) {
    const TokenTableAssociation<int64_t> oneRow[] = {{"week", 604800}, {nullptr, -1}};
    const TokenTable<int64_t> one(oneRow);
    EXPECT_EQ(one["week"], 604800);
    EXPECT_EQ(one["weeks"], -1);
    EXPECT_EQ(one["a"], -1);
    EXPECT_TRUE(one.Sorted());
    // An array of just the terminator is valid and answers every word with its default, 7.
    const TokenTableAssociation<int64_t> noRows[] = {{nullptr, 7}};
    const TokenTable<int64_t> none(noRows);
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_EQ(none["x"], 7);
    EXPECT_EQ(none.LookFor(""), nullptr);
}

TEST(TokenTableTest, SortedCatchesDisorderAndDuplicates) {
    const TokenTableAssociation<uint32_t> swapped[] = {{"b", 1}, {"a", 2}, {nullptr, 0}};
    // Equal neighbours also count as disorder: names must strictly ascend.
    const TokenTableAssociation<uint32_t> doubled[] = {{"a", 1}, {"a", 2}, {nullptr, 0}};
    // Order goes by unsigned byte: 0x42, 0x61, 0xe9. As signed chars the last would be negative
    // and sort first.
    const TokenTableAssociation<uint32_t> byBytes[] = {{"B", 1}, {"a", 2}, {"\xe9", 3}, {nullptr, 0}};
    EXPECT_FALSE(TokenTable<uint32_t>(swapped).Sorted());
    EXPECT_FALSE(TokenTable<uint32_t>(doubled).Sorted());
    EXPECT_TRUE(TokenTable<uint32_t>(byBytes).Sorted());
    EXPECT_EQ(TokenTable<uint32_t>(byBytes)["\xe9"], 3u);
}

}  // namespace
