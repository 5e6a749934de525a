// The key index of the configuration table: look-ups through it give what a
// scan of the whole table gives, for every byte that case folding treats
// specially at every place in an eight-byte word, and across the index's
// growth from a few entries to many.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/configuration/IniDictionary.h"

namespace {

using Table = OwnedDictionary;

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// The slot a scan of the table finds for key, or -1.
int32_t ScanFor(const dictionary* d, const std::string& key) {
    for (int32_t i = 0; i < d->n; ++i)
        if (SameIgnoringCase(d->key[i], key)) return i;
    return -1;
}

TEST(IniIndex, OnlyAsciiCapitalsFoldAtEveryPlaceOfAWord) {
    struct Row {
        char stored;
        char asked;
        bool same;
    };
    // The bytes beside 'A' to 'Z' and their images with the high bit set.
    const Row rows[] = {
        {'A', 'a', true},   {'Z', 'z', true},   {'m', 'M', true},     {'@', '`', false},
        {'[', '{', false},  {'\\', '|', false}, {'_', '\x7F', false}, {'\xC1', '\xE1', false},
        {'\xDA', '\xFA', false}, {'\xC1', 'a', false}, {'\xE1', 'A', false}, {'0', 'P', false},
    };
    for (const Row& row : rows) {
        for (size_t length = 1; length <= 19; ++length) {
            for (size_t at = 0; at < length; ++at) {
                SCOPED_TRACE(testing::Message() << std::hex << int(static_cast<unsigned char>(row.stored)) << " / "
                                                << int(static_cast<unsigned char>(row.asked)) << std::dec
                                                << ", length " << length << ", at " << at);
                std::string stored(length, 'k');
                std::string asked(length, 'K');
                stored[at] = row.stored;
                asked[at] = row.asked;
                Table d(dictionary_new(0));
                dictionary_set(d.get(), stored.c_str(), "v");
                EXPECT_EQ(dictionary_get(d.get(), asked.c_str()) != nullptr, row.same);
                EXPECT_EQ(ini_find_entry(d.get(), asked.c_str()), row.same ? 1 : 0);
                // A key that is not the same is an entry of its own.
                dictionary_set(d.get(), asked.c_str(), "w");
                EXPECT_EQ(d->n, row.same ? 1 : 2);
                EXPECT_EQ(d->key[0], stored);
                EXPECT_STREQ(dictionary_get(d.get(), stored.c_str()), row.same ? "w" : "v");
            }
        }
    }
}

TEST(IniIndex, ManyKeysKeepOrderFirstCaseAndRemovalsAsAScanWould) {
    std::mt19937 random(16);
    auto recased = [&random](std::string text) {
        for (char& c : text)
            if (random() % 2) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : Fold(c));
        return text;
    };
    Table d(dictionary_new(2));
    std::vector<std::string> firstKeys;
    std::vector<std::string> values;
    constexpr int cSections = 700;
    for (int round = 0; round < 3; ++round) {
        for (int s = 0; s < cSections; ++s) {
            std::string section = "Software\\Tavrel\\Area" + std::to_string(s);
            for (const char* name : {"", "value", "Effective Date"}) {
                std::string key = *name ? section + ":" + name : section;
                std::string asked = recased(key);
                std::string value = std::to_string(random() % 1000);
                // A third of the keys is removed in the last round.
                bool removed = round == 2 && *name && random() % 3 == 0;
                int32_t before = ScanFor(d.get(), asked);
                if (*name)
                    ini_setstr(d.get(), asked.c_str(), removed ? nullptr : value.c_str());
                else
                    ini_add_entry(d.get(), asked.c_str(), nullptr, nullptr);
                if (before < 0) {
                    firstKeys.push_back(asked);
                    values.push_back(*name ? value : std::string());
                } else if (*name) {
                    values[before] = removed ? std::string("\x01") : value;
                }
            }
        }
    }
    ASSERT_EQ(d->n, static_cast<int32_t>(firstKeys.size()));
    EXPECT_EQ(d->n, 3 * cSections);
    EXPECT_EQ(ini_getnsec(d.get()), cSections);
    for (int32_t i = 0; i < d->n; ++i) {
        SCOPED_TRACE(firstKeys[i]);
        ASSERT_EQ(d->key[i], firstKeys[i]);
        std::string asked = recased(firstKeys[i]);
        EXPECT_EQ(ini_find_entry(d.get(), asked.c_str()), 1);
        const char* value = dictionary_get(d.get(), asked.c_str());
        if (values[i].empty() || values[i] == "\x01")
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, values[i].c_str());
    }
    EXPECT_EQ(dictionary_get(d.get(), "Software\\Tavrel\\Area700:value"), nullptr);
    EXPECT_EQ(ini_find_entry(d.get(), "Software\\Tavrel\\Area:value"), 0);
    // A removed key set again keeps its place.
    int32_t place = ScanFor(d.get(), "software\\tavrel\\area5:value");
    ini_setstr(d.get(), "SOFTWARE\\TAVREL\\AREA5:VALUE", "back");
    EXPECT_EQ(ScanFor(d.get(), "software\\tavrel\\area5:value"), place);
    EXPECT_EQ(d->n, 3 * cSections);
    EXPECT_STREQ(dictionary_get(d.get(), "software\\tavrel\\area5:value"), "back");
}

TEST(IniIndex, AValueSetFromItsOwnEntryStaysWhole) {
    Table d(dictionary_new(0));
    std::string longText(100, 'x');
    dictionary_set(d.get(), "s:long", longText.c_str());
    dictionary_set(d.get(), "s:long", dictionary_get(d.get(), "s:long") + 1);
    EXPECT_EQ(std::string(dictionary_get(d.get(), "s:long")), std::string(99, 'x'));
    dictionary_set(d.get(), "S:LONG", dictionary_get(d.get(), "s:long"));
    EXPECT_EQ(std::string(dictionary_get(d.get(), "s:long")), std::string(99, 'x'));
}

}  // namespace
