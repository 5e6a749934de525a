// The faster configuration reader and writer against the plain ones they
// stand for, on random files and tables (seeded, so every failure repeats):
// the merge read straight into the table (ini_merge_text) against the table
// of the file merged entry by entry (ini_merge_file of ini_parse), the writer
// that chains each section's keys (ini_dump_text) against the ordered map
// (ini_dump_text_plain), and the escaping a run at a time against the
// byte-at-a-time buffer forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/configuration/IniDictionary.h"

namespace {

using Table = OwnedDictionary;

Table Parse(const std::string& text) { return Table(ini_parse(ConstData(text))); }

// Random texts from a small alphabet, so that names meet again in other
// letter cases and values hold every class of byte.
class Maker {
public:
    explicit Maker(uint32_t seed) : m_random(seed) {}

    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    bool OneIn(size_t n) { return Below(n) == 0; }

    // A name of one to three letters of "ab" in either case, sometimes with
    // a backslash path before it as the registry's sections have.
    std::string Name() {
        std::string name = OneIn(3) ? "Software\\Area\\" : "";
        size_t length = 1 + Below(3);
        for (size_t i = 0; i < length; ++i) name += "abAB"[Below(4)];
        return name;
    }

    // A value of any length up to 40 (a few far longer), mostly plain
    // characters, with white space, quotes, '%', high bytes and zero bytes.
    std::string Value() {
        size_t length = OneIn(20) ? 200 + Below(300) : Below(41);
        std::string value;
        for (size_t i = 0; i < length; ++i) {
            switch (Below(10)) {
                case 0: value += " \t\"'%"[Below(5)]; break;
                case 1: value += static_cast<char>(Below(256)); break;
                default: value += static_cast<char>('0' + Below(75)); break;
            }
        }
        if (OneIn(15)) value = "''";
        return value;
    }

    // A file: sections (some named with ':', some again in another case),
    // keys before the first section, duplicate keys, comments, blank and
    // malformed lines, CR LF endings and lines the writer never makes.
    std::string File() {
        std::string text;
        size_t lines = Below(60);
        for (size_t i = 0; i < lines; ++i) {
            switch (Below(12)) {
                case 0: text += "\n"; break;
                case 1: text += "; comment = x\n"; break;
                case 2: text += "[" + Name() + (OneIn(4) ? ":x" : "") + "]\n"; break;
                case 3: text += "[" + Name() + "]\r\n"; break;
                case 4: text += "  " + Name() + " = \"quoted\" rest\n"; break;
                case 5: text += Name() + " = %4\n"; break;
                case 6: text += "=nothing\n"; break;
                default: {
                    std::string escaped = EncodeToFileFormat(Value());
                    text += Name() + std::string(Below(3), ' ') + "=" + std::string(Below(3), ' ') + escaped +
                            (OneIn(5) ? "\r" : "") + "\n";
                    break;
                }
            }
        }
        if (OneIn(3) && !text.empty()) text.pop_back();
        return text;
    }

    // Changes as the registry makes them: sections, values set and removed,
    // and now and then a key whose section has no entry.
    void Change(dictionary* d) {
        size_t count = Below(8);
        for (size_t i = 0; i < count; ++i) {
            std::string section = Name();
            std::string name = Name();
            switch (Below(4)) {
                case 0: ini_add_entry(d, section.c_str(), nullptr, nullptr); break;
                case 1: ini_add_entry(d, section.c_str(), name.c_str(), nullptr); break;
                case 2: dictionary_set(d, (section + ":" + name).c_str(), Value().c_str()); break;
                default:
                    ini_add_entry(d, section.c_str(), nullptr, nullptr);
                    ini_add_entry(d, section.c_str(), name.c_str(), Value().c_str());
                    break;
            }
        }
    }

private:
    std::mt19937 m_random;
};

// Everything one can see of a table: its entries in order with their keys
// and values, the sections kept aside, and every look-up through the index.
void ExpectSameTable(const dictionary* fast, const dictionary* plain) {
    ASSERT_EQ(fast->n, plain->n);
    for (int32_t e = 0; e < fast->n; ++e) {
        SCOPED_TRACE(testing::Message() << "entry " << e << " " << plain->key[e]);
        EXPECT_EQ(fast->key[e], plain->key[e]);
        EXPECT_EQ(fast->val[e], plain->val[e]);
        const char* found = dictionary_get(fast, plain->key[e].c_str());
        const char* expected = dictionary_get(plain, plain->key[e].c_str());
        EXPECT_EQ(found ? std::string(found) : "(none)", expected ? std::string(expected) : "(none)");
        EXPECT_EQ(ini_find_entry(fast, plain->key[e].c_str()), 1);
    }
    ASSERT_EQ(fast->aside.size(), plain->aside.size());
    for (size_t i = 0; i < fast->aside.size(); ++i) {
        EXPECT_EQ(fast->aside[i].name, plain->aside[i].name);
        EXPECT_EQ(fast->aside[i].keys, plain->aside[i].keys);
    }
}

TEST(IniFastPath, MergingTheTextGivesTheEntryByEntryMerge) {
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Maker maker(seed);
        std::string loaded = maker.File();
        std::string edited = maker.OneIn(4) ? loaded : maker.File();
        // The other process's edit is often the same file with values
        // changed and lines added or dropped here and there.
        if (maker.OneIn(2)) {
            edited = loaded;
            size_t cut = edited.empty() ? 0 : maker.Below(edited.size());
            edited.insert(edited.find('\n', cut) == std::string::npos ? edited.size() : edited.find('\n', cut) + 1,
                          maker.Name() + " = " + EncodeToFileFormat(maker.Value()) + "\n");
        }
        // The same table twice: the file loaded, then the same changes.
        Table fast = Parse(loaded);
        Table plain = Parse(loaded);
        uint32_t changeSeed = seed * 7919;
        Maker(changeSeed).Change(fast.get());
        Maker(changeSeed).Change(plain.get());
        ini_merge_text(fast.get(), ConstData(edited));
        Table file = Parse(edited);
        ini_merge_file(plain.get(), file.get());
        ExpectSameTable(fast.get(), plain.get());
        EXPECT_EQ(ini_dump_text(fast.get()), ini_dump_text(plain.get()));
    }
}

TEST(IniFastPath, MergingIntoAnEmptyTableGivesTheFilesTable) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::string text = Maker(seed).File();
        Table merged(dictionary_new(0));
        ini_merge_text(merged.get(), ConstData(text));
        Table parsed = Parse(text);
        ExpectSameTable(merged.get(), parsed.get());
    }
}

TEST(IniFastPath, WriterGivesThePlainWritersText) {
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Maker maker(seed);
        Table d = Parse(maker.File());
        // Tables the reader cannot make: keys without their section entry,
        // removed keys, keys set in another letter case.
        maker.Change(d.get());
        EXPECT_EQ(ini_dump_text(d.get()), ini_dump_text_plain(d.get()));
    }
    // The largest texts: many sections whose keys come in no order.
    Table big(dictionary_new(0));
    Maker maker(4242);
    for (int i = 0; i < 3000; ++i) {
        std::string section = "S" + std::to_string(maker.Below(500));
        if (maker.OneIn(2)) ini_add_entry(big.get(), section.c_str(), nullptr, nullptr);
        ini_add_entry(big.get(), section.c_str(), maker.Name().c_str(), maker.Value().c_str());
    }
    EXPECT_EQ(ini_dump_text(big.get()), ini_dump_text_plain(big.get()));
}

TEST(IniFastPath, EscapingByRunsGivesTheByteAtATimeForms) {
    std::mt19937 random(56);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Random lengths, with the escaped bytes at random places and in
        // runs of random length.
        size_t length = std::uniform_int_distribution<size_t>(0, 70)(random);
        int escapedShare = std::uniform_int_distribution<int>(0, 10)(random);
        std::string plain;
        for (size_t i = 0; i < length; ++i) {
            bool escaped = std::uniform_int_distribution<int>(0, 9)(random) < escapedShare;
            plain += escaped ? " %\"\x80\xFF\x7F\t\x01"[random() % 8] : static_cast<char>('!' + random() % 90);
        }
        if (plain.find('\0') != std::string::npos) plain.resize(plain.find('\0'));
        std::string escaped = EncodeToFileFormat(plain);
        std::vector<char> buffer(3 * plain.size() + 8);
        ASSERT_TRUE(EncodeToFileFormat(plain.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size())));
        EXPECT_EQ(escaped, std::string(buffer.data()));
        std::string decoded;
        ASSERT_TRUE(DecodeFromFileFormat(escaped, decoded));
        ASSERT_TRUE(DecodeFromFileFormat(escaped.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size())));
        EXPECT_EQ(decoded, std::string(buffer.data()));
        if (escaped != "\"\"" && escaped != "%27%27") {
            EXPECT_EQ(decoded, plain);
        }
        // A cut escape is refused by both.
        size_t percent = escaped.rfind('%');
        if (percent != std::string::npos) {
            std::string cut = escaped.substr(0, percent + 1 + random() % 2);
            EXPECT_FALSE(DecodeFromFileFormat(cut, decoded));
            EXPECT_FALSE(DecodeFromFileFormat(cut.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size())));
        }
    }
}

}  // namespace
