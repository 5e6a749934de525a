#include "actions/script/ActionCommandCatalogue.h"

// The rules of the catalogue, checked when the program is compiled.
namespace ActionCommand {
namespace {

constexpr uint32_t KeywordLength(const char* keyword) {
    uint32_t n = 0;
    while (keyword[n]) ++n;
    return n;
}

constexpr bool IsPrefix(const char* prefix, const char* text) {
    for (uint32_t i = 0; prefix[i]; ++i) {
        if (text[i] != prefix[i]) return false;
    }
    return true;
}

// Every code from 1 to cCount names exactly one row, and the last code of
// the enumeration is cCount: the enumeration and the rows agree.
constexpr bool CodesAreAPermutation() {
    bool seen[cCount + 1] = {};
    for (const Row& row : cRows) {
        if (row.code < 1 || row.code > cCount || seen[row.code]) return false;
        seen[row.code] = true;
    }
    return true;
}

// A row never stands behind a shorter keyword it begins with, where it
// could never match.
constexpr bool NoRowIsShadowed() {
    for (uint32_t i = 0; i < cCount; ++i) {
        for (uint32_t j = i + 1; j < cCount; ++j) {
            if (IsPrefix(cRows[i].keyword, cRows[j].keyword)) return false;
        }
    }
    return true;
}

// Matching folds only the script's bytes, so the keywords must be lower
// case already; single spaces between words, none at the ends.
constexpr bool KeywordsAreLowerCaseWords() {
    for (const Row& row : cRows) {
        const uint32_t n = KeywordLength(row.keyword);
        if (n == 0 || row.keyword[0] == ' ' || row.keyword[n - 1] == ' ') return false;
        for (uint32_t i = 0; i < n; ++i) {
            const char c = row.keyword[i];
            if (c >= 'A' && c <= 'Z') return false;
            if (c == ' ' && row.keyword[i + 1] == ' ') return false;
        }
    }
    return true;
}

// Exactly the block keywords are block rows: the parser's block control
// consumes them, and no other line may be swallowed by it.
constexpr bool BlockRowsAreTheBlockKeywords() {
    for (const Row& row : cRows) {
        const bool block = row.code == If || row.code == ElseIf || row.code == Else || row.code == EndIf;
        if (block != (row.dispatch == Dispatch::Block)) return false;
    }
    return true;
}

// Every code finds its own row.
constexpr bool EveryCodeFindsItsRow() {
    if (cRowOfCode[NoCommand] != cCount) return false;
    for (uint32_t code = 1; code <= cCount; ++code) {
        if (cRowOfCode[code] >= cCount || cRows[cRowOfCode[code]].code != code) return false;
    }
    return true;
}

static_assert(Subscribe == cCount, "the last code is the count of rows");
static_assert(sizeof cRows / sizeof cRows[0] == cCount, "one row per code");
static_assert(CodesAreAPermutation(), "the command codes are 1 to 72, each once");
static_assert(NoRowIsShadowed(), "a keyword stands before every shorter keyword that begins it");
static_assert(KeywordsAreLowerCaseWords(), "keywords are lower-case words joined by single spaces");
static_assert(BlockRowsAreTheBlockKeywords(), "the block keywords, and only they, are block rows");
static_assert(EveryCodeFindsItsRow(), "the code index names each code's row");

}  // namespace
}  // namespace ActionCommand
