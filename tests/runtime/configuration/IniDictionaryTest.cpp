#include "runtime/configuration/IniDictionary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/FileSystemCalls.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::HexOrDash;
using testsupport::ReadWholeFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::Unhex;
using testsupport::WriteWholeFile;

using Table = OwnedDictionary;

Table Parse(const std::string& text) { return Table(ini_parse(ConstData(text))); }

// A string of every byte from 0x01 to 0xFF.
std::string AllBytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// ---- escaping -------------------------------------------------------------

TEST(IniEscaping, EachByteClassHasItsForm) {
    struct Row {
        std::string plain;
        std::string escaped;
    } rows[] = {
        {"", "\"\""},
        {"abc", "abc"},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"say \"hi\"", "say%20%22hi%22"},
        {"!~\x7F", "!~\x7F"},
        {"\x01\x1F", "%01%1F"},
        {"\t\r\n", "%09%0D%0A"},
        {"\x80\xFF\xE9", "%80%FF%E9"},
        {"a=b;c#d[e]", "a=b;c#d[e]"},
        {"''", "%27%27"},
        {"'''", "'''"},
        {"'a'", "'a'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plain);
        EXPECT_EQ(EncodeToFileFormat(row.plain), row.escaped);
        std::string decoded;
        ASSERT_TRUE(DecodeFromFileFormat(row.escaped == "\"\"" ? std::string() : row.escaped, decoded));
        EXPECT_EQ(decoded, row.plain);
    }
}

TEST(IniEscaping, DecodingTakesEitherCaseAndRefusesBadEscapes) {
    struct Row {
        std::string escaped;
        bool ok;
        std::string plain;
    } rows[] = {
        {"%41%6a%6A", true, "Ajj"}, {"%", false, ""},        {"%4", false, ""},
        {"%4g", false, ""},         {"%zz", false, ""},      {"a%", false, ""},
        {"x%00y", true, "x"},       {"%2525", true, "%25"},  {"", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.escaped);
        std::string decoded;
        EXPECT_EQ(DecodeFromFileFormat(row.escaped, decoded), row.ok);
        if (row.ok) {
            EXPECT_EQ(decoded, row.plain);
        }
    }
}

TEST(IniEscaping, BufferFormsFitAtMostSizeLessFourEscapedBytes) {
    char buffer[3073];
    // 3069 escaped bytes fit a buffer of 3073, 3070 do not.
    EXPECT_TRUE(EncodeToFileFormat(std::string(3069, 'a').c_str(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), std::string(3069, 'a'));
    EXPECT_FALSE(EncodeToFileFormat(std::string(3070, 'a').c_str(), buffer, sizeof buffer));
    // An escape that would cross the limit fails too: 3066 plain bytes and one space make 3069.
    EXPECT_TRUE(EncodeToFileFormat((std::string(3066, 'a') + " ").c_str(), buffer, sizeof buffer));
    EXPECT_FALSE(EncodeToFileFormat((std::string(3067, 'a') + " ").c_str(), buffer, sizeof buffer));
    EXPECT_FALSE(EncodeToFileFormat("a", buffer, 3));
    EXPECT_TRUE(EncodeToFileFormat("", buffer, 4));
    EXPECT_STREQ(buffer, "\"\"");

    char small[4];
    EXPECT_TRUE(DecodeFromFileFormat("%41bc", small, sizeof small));
    EXPECT_STREQ(small, "Abc");
    EXPECT_FALSE(DecodeFromFileFormat("abcd", small, sizeof small));
    EXPECT_FALSE(DecodeFromFileFormat("%4", small, sizeof small));
    EXPECT_FALSE(DecodeFromFileFormat(nullptr, small, sizeof small));
    EXPECT_FALSE(DecodeFromFileFormat("a", small, 0));
}

// ---- reading --------------------------------------------------------------

TEST(IniReading, LinesAreJudgedByTheirForm) {
    struct Row {
        const char* text;
        const char* key;
        const char* value;  // null: no value under that key
    } rows[] = {
        {"[s]\nk = v\n", "s:k", "v"},
        {"[s]\n   k=v   \n", "s:k", "v"},
        {"[s]\nk\t=\tv\r\n", "s:k", "v"},
        {"[s]\nlong name  = v\n", "s:long name", "v"},
        {"[s]\nk = \"a b\"\n", "s:k", "a b"},
        {"[s]\nk = \"a b  \" tail\n", "s:k", "a b"},
        {"[s]\nk = \"abc\n", "s:k", "abc"},
        {"[s]\nk = \"\"\n", "s:k", ""},
        {"[s]\nk = \"\"\r\n", "s:k", ""},
        {"[s]\nk = ''\n", "s:k", ""},
        {"[s]\nk = 'a'\n", "s:k", "'a'"},
        {"[s]\nk = a=b;c#d\n", "s:k", "a=b;c#d"},
        {"[s]\nk = %41%20B\n", "s:k", "A B"},
        {"[s]\nk = %4x\n", "s:k", nullptr},
        {"[s]\nk =\n", "s:k", nullptr},
        {"[s]\nk =    \n", "s:k", nullptr},
        {"[s]\n= v\n", "s:", nullptr},
        {"[s]\nno equals sign\n", "s:no equals sign", nullptr},
        {"[s]\n; k = v\n", "s:; k", nullptr},
        {"[s]\n  # k = v\n", "s:# k", nullptr},
        {"k = v\n[s]\n", ":k", "v"},
        {"[s] trailing text\nk = v\n", "s:k", "v"},
        {"[ s p ]\nk = v\n", " s p :k", "v"},
        {"[abc\nk = v\n", "abc:k", "v"},
        {"[]\nk = v\n", ":k", "v"},
        {"[s]\nk = v", "s:k", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Table d = Parse(row.text);
        const char* value = dictionary_get(d.get(), row.key);
        if (!row.value) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, row.value);
    }
}

TEST(IniReading, AZeroByteEndsTheLine) {
    Table d = Parse(std::string("[s]\nk = a\0b\nj = c\n", 18));
    EXPECT_STREQ(dictionary_get(d.get(), "s:k"), "a");
    EXPECT_STREQ(dictionary_get(d.get(), "s:j"), "c");
}

TEST(IniReading, DuplicatesKeepTheFirstPlaceAndCaseAndTakeTheLastValue) {
    Table d = Parse("[b]\nk = 1\n[a]\nx = 2\n[B]\nK = 3\nm = 4\n");
    EXPECT_EQ(ini_getnsec(d.get()), 2);
    EXPECT_STREQ(ini_getsecname(d.get(), 0), "b");
    EXPECT_STREQ(ini_getsecname(d.get(), 1), "a");
    EXPECT_EQ(ini_getsecname(d.get(), 2), nullptr);
    EXPECT_EQ(ini_getsecname(d.get(), -1), nullptr);
    EXPECT_STREQ(dictionary_get(d.get(), "B:K"), "3");
    // The stored key keeps the case of its first line.
    EXPECT_EQ(d->key[1], "b:k");
    EXPECT_EQ(d->n, 5);
    // The keys of the second occurrence were appended; the writer gathers them.
    EXPECT_EQ(ini_dump_text(d.get()),
              "\n[b]\n"
              "k                              = 3\n"
              "m                              = 4\n"
              "\n[a]\n"
              "x                              = 2\n"
              "\n");
}

// A section whose name holds ':' could not be told from a key in the table
// (section "a:b" would be key b of section a). Its keys are kept aside as
// they were read: no look-up finds them, nothing else changes, and they are
// written back after the other sections.
TEST(IniReading, SectionsNamedWithAColonTouchNoOtherEntry) {
    struct Row {
        const char* text;
        const char* dump;
    } rows[] = {
        {"[a:b]\nk=v\n", "\n[a:b]\nk                              = v\n\n"},
        {"[A]\nb = 1\n[a:b]\n", "\n[A]\nb                              = 1\n\n"},
        {"[A]\nx = 1\n[a: ]\ne=w\n[A]\ny = 2\n",
         "\n[A]\nx                              = 1\ny                              = 2\n\n[a: ]\n"
         "e                              = w\n\n"},
        {"[s:t]\nk = 1\n[S:T]\nK = 2\nj = \"\"\n[:]\nz = 3\n",
         "\n[s:t]\nk                              = 2\nj                              = \"\"\n\n[:]\n"
         "z                              = 3\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Table d = Parse(row.text);
        EXPECT_EQ(ini_dump_text(d.get()), row.dump);
        // Written and read again, the text stays the same.
        EXPECT_EQ(ini_dump_text(Parse(row.dump).get()), row.dump);
    }
    Table d = Parse("[A]\nb = 1\n[a:b]\nk = 2\n");
    EXPECT_STREQ(dictionary_get(d.get(), "A:b"), "1");
    EXPECT_EQ(dictionary_get(d.get(), "a:b:k"), nullptr);
    EXPECT_EQ(d->n, 2);
    EXPECT_EQ(ini_getnsec(d.get()), 1);
}

TEST(IniReading, LinesHaveNoLengthLimit) {
    std::string value(20000, 'x');
    value += "%41";
    Table d = Parse("[s]\nk = " + value + "\nnext = 1\n");
    ASSERT_NE(dictionary_get(d.get(), "s:k"), nullptr);
    EXPECT_EQ(std::string(dictionary_get(d.get(), "s:k")), std::string(20000, 'x') + "A");
    EXPECT_STREQ(dictionary_get(d.get(), "s:next"), "1");
    // Nothing of the long line became a line of its own.
    EXPECT_EQ(d->n, 3);
}

TEST(IniReading, FilesThatCannotBeReadGiveNoTable) {
    TempDir dir;
    EXPECT_EQ(ini_load((dir / "missing").c_str()), nullptr);
    WriteWholeFile(dir / "empty", "");
    Table empty(ini_load((dir / "empty").c_str()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->n, 0);

    // A read that fails half-way gives nothing rather than a part of the file.
    WriteWholeFile(dir / "big", "[s]\n" + std::string(100000, ';') + "\n");
    FileSystemCallsOverride override;
    static int reads;
    reads = 0;
    override.Calls().PRead = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        if (++reads > 2) {
            errno = EIO;
            return -1;
        }
        return FileSystemCalls::Real().PRead(fd, buffer, count, offset);
    };
    EXPECT_EQ(ini_load((dir / "big").c_str()), nullptr);
}

// ---- the table ------------------------------------------------------------

TEST(IniTable, CapacityDoublesAndEntriesKeepTheirOrder) {
    Table d(dictionary_new(2));
    EXPECT_EQ(d->size, 2);
    for (int i = 0; i < 5; ++i) dictionary_set(d.get(), ("s:k" + std::to_string(i)).c_str(), "v");
    EXPECT_EQ(d->n, 5);
    EXPECT_EQ(d->size, 8);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->key[i], "s:k" + std::to_string(i));
    Table byDefault(dictionary_new(0));
    EXPECT_EQ(byDefault->size, 128);
    dictionary_set(nullptr, "k", "v");
    dictionary_set(d.get(), nullptr, "v");
    EXPECT_EQ(d->n, 5);
    dictionary_del(nullptr);
}

TEST(IniTable, HashFoldsCaseAndMatchesTheOneAtATimeHash) {
    EXPECT_EQ(dictionary_hash(""), 0u);
    EXPECT_EQ(dictionary_hash("Software\\Tavrel"), dictionary_hash("SOFTWARE\\tavrel"));
    // The one-at-a-time hash of "abc" and of a high byte (added as a signed value).
    EXPECT_EQ(dictionary_hash("abc"), 0xED131F5Bu);
    EXPECT_EQ(dictionary_hash("\xE9"), 0x409848FFu);
}

TEST(IniTable, RemovedKeysAreFoundButHaveNoValueAndAreNotWritten) {
    Table d(dictionary_new(0));
    ini_add_entry(d.get(), "A", nullptr, nullptr);
    ini_add_entry(d.get(), "A", "k", "v");
    ini_add_entry(d.get(), "A", "gone", "x");
    ini_setstr(d.get(), "a:GONE", nullptr);
    EXPECT_EQ(ini_find_entry(d.get(), "A:gone"), 1);
    EXPECT_EQ(ini_find_entry(d.get(), "a"), 1);
    EXPECT_EQ(ini_find_entry(d.get(), "A:other"), 0);
    EXPECT_EQ(dictionary_get(d.get(), "A:gone"), nullptr);
    EXPECT_EQ(dictionary_get(d.get(), "A"), nullptr);
    EXPECT_EQ(ini_dump_text(d.get()), "\n[A]\nk                              = v\n\n");
}

TEST(IniTable, SectionsAreEnumeratedByHandle) {
    Table d = Parse("[b]\nk = 1\n[a]\nx = 2\ny = \"\"\n[B]\nz = 3\n");
    std::vector<std::string> names;
    for (int h = ini_getnextsection(d.get(), -1); h != -1; h = ini_getnextsection(d.get(), h)) {
        const char* name = nullptr;
        ASSERT_EQ(ini_getsecname_fromhandle(d.get(), h, &name), 1);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ini_getnextsection(d.get(), -2), -1);
    EXPECT_EQ(ini_getnextsection(nullptr, -1), -1);
    const char* out = nullptr;
    EXPECT_EQ(ini_getsecname_fromhandle(d.get(), d->n, &out), 0);
    EXPECT_EQ(ini_getsecname_fromhandle(d.get(), 0, nullptr), 0);

    int a = ini_getnextsection(d.get(), 0);
    ASSERT_EQ(ini_getnamedvalue(d.get(), a, "X", &out), 1);
    EXPECT_STREQ(out, "2");
    ASSERT_EQ(ini_getnamedvalue(d.get(), a, "y", &out), 1);
    EXPECT_STREQ(out, "");
    // Only the entries after the section entry are searched, up to the next
    // section entry: k of b lies before a, and from b the search stops at a.
    EXPECT_EQ(ini_getnamedvalue(d.get(), a, "k", &out), 0);
    EXPECT_EQ(ini_getnamedvalue(d.get(), 0, "z", &out), 0);
    EXPECT_EQ(ini_getnamedvalue(d.get(), 0, "k", &out), 1);
}

// ---- writing --------------------------------------------------------------

TEST(IniWriting, LayoutIsByteExact) {
    Table d(dictionary_new(0));
    ini_add_entry(d.get(), "A", nullptr, nullptr);
    ini_add_entry(d.get(), "A", "k", "v");
    ini_add_entry(d.get(), "A", "e", "");
    ini_add_entry(d.get(), "B", nullptr, nullptr);
    EXPECT_EQ(ini_dump_text(d.get()),
              "\n"
              "[A]\n"
              "k                              = v\n"
              "e                              = \"\"\n"
              "\n");
    // A name of 30 or more characters is not cut.
    ini_add_entry(d.get(), "B", std::string(35, 'n').c_str(), "1");
    EXPECT_NE(ini_dump_text(d.get()).find("\n[B]\n" + std::string(35, 'n') + " = 1\n"), std::string::npos);
}

TEST(IniWriting, KeysOfTheEmptySectionAreDroppedOnceSectionsExist) {
    Table d = Parse("early = 1\n[s]\nk = 2\n");
    EXPECT_STREQ(dictionary_get(d.get(), ":early"), "1");
    EXPECT_EQ(ini_dump_text(d.get()), "\n[s]\nk                              = 2\n\n");
    Table flat = Parse("a = 1\nb = x y\n");
    // Keys of a table without sections are written by their names, so that
    // they read back as themselves.
    EXPECT_EQ(ini_dump_text(flat.get()), "a = 1\nb = x%20y\n");
    EXPECT_EQ(ini_dump_text(Parse(ini_dump_text(flat.get())).get()), "a = 1\nb = x%20y\n");
    Table none(dictionary_new(0));
    EXPECT_EQ(ini_dump_text(none.get()), "");
}

TEST(IniWriting, ValuesOfAnyLengthAreWrittenAndReadBack) {
    // Far past the 3069 escaped bytes a fixed buffer would hold.
    std::string value;
    for (int i = 0; i < 16400; ++i) value += static_cast<char>(1 + i % 255);
    Table d(dictionary_new(0));
    ini_add_entry(d.get(), "s", nullptr, nullptr);
    ini_add_entry(d.get(), "s", "long", value.c_str());
    ini_add_entry(d.get(), "s", "plain", std::string(16382, 'p').c_str());
    Table back = Parse(ini_dump_text(d.get()));
    ASSERT_NE(dictionary_get(back.get(), "s:long"), nullptr);
    EXPECT_EQ(std::string(dictionary_get(back.get(), "s:long")), value);
    EXPECT_EQ(std::string(dictionary_get(back.get(), "s:plain")), std::string(16382, 'p'));
}

// Values that look like the reader's quoting forms come back as they were
// stored: two single quotes alone would otherwise read as the empty value.
TEST(IniWriting, ValuesThatLookLikeQuotingFormsReadBackUnchanged) {
    const std::string values[] = {"''", "'", "'a'", "\"\"", "\"", "'' ", " ''", "'''", "x''", "", "%27%27"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        Table d(dictionary_new(0));
        ini_add_entry(d.get(), "s", nullptr, nullptr);
        ini_add_entry(d.get(), "s", "k", value.c_str());
        Table back = Parse(ini_dump_text(d.get()));
        const char* read = dictionary_get(back.get(), "s:k");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read), value);
        // The buffer form escapes alike.
        char buffer[64];
        ASSERT_TRUE(EncodeToFileFormat(value.c_str(), buffer, sizeof buffer));
        EXPECT_EQ(std::string(buffer), EncodeToFileFormat(value));
    }
}

TEST(IniWriting, StreamFailuresGiveMinusOne) {
    Table d = Parse("[s]\nk = v\n");
    EXPECT_EQ(ini_dump_ini(d.get(), nullptr), -1);
    EXPECT_EQ(ini_dump_ini(nullptr, stdout), -1);
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(ini_dump_ini(d.get(), full), -1);
    std::fclose(full);
    TempDir dir;
    FILE* file = std::fopen((dir / "out").c_str(), "w");
    ASSERT_EQ(ini_dump_ini(d.get(), file), 0);
    std::fclose(file);
    EXPECT_EQ(ReadWholeFile(dir / "out"), ini_dump_text(d.get()));
}

// ---- against Python's configparser ----------------------------------------

// A table whose values use every byte from 0x01 to 0xFF, in sections whose
// keys are scattered through the table.
Table OracleTable() {
    Table d(dictionary_new(4));
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", nullptr, nullptr);
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", "StoragePath", "/var/opt/ZIVClient");
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\Settings\\Client\\_A", nullptr, nullptr);
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\Settings\\Client\\_A", "value", AllBytes().c_str());
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\Settings\\Client\\_A", "effective date",
                  "Tue, 15 Dec 2026 13:59:36 +0000");
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", "Empty", "");
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", "Quotes", "\"\"");
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", "SingleQuotes", "''");
    ini_add_entry(d.get(), "Software\\Tavrel\\VornixClient\\GlobalOptions", "Spaces", "  a  b  ");
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        ini_add_entry(d.get(), "Bytes", nullptr, nullptr);
        ini_add_entry(d.get(), "Bytes", ("b" + std::to_string(b)).c_str(), one.c_str());
    }
    ini_add_entry(d.get(), "Long", nullptr, nullptr);
    ini_add_entry(d.get(), "Long", "v", (std::string(16382, 'x') + AllBytes()).c_str());
    return d;
}

TEST(IniOracle, PythonWritesTheSameBytes) {
    Table d = OracleTable();
    std::ostringstream input;
    for (int h = ini_getnextsection(d.get(), -1); h != -1; h = ini_getnextsection(d.get(), h)) {
        std::string section = d->key[h];
        input << "S " << HexOrDash(section) << "\n";
        for (int e = 0; e < d->n; ++e) {
            const std::string& key = d->key[e];
            if (key.size() <= section.size() || key.compare(0, section.size() + 1, section + ":") != 0) continue;
            input << "K " << HexOrDash(key.substr(section.size() + 1)) << " " << HexOrDash(*d->val[e]) << "\n";
        }
    }
    testsupport::ProcessResult result = RunPython("oracles/ini_format.py", {"dump"}, input.str());
    ASSERT_EQ(result.exitCode, 0);
    std::string expected = Unhex(result.output.substr(0, result.output.find('\n')));
    EXPECT_EQ(ini_dump_text(d.get()), expected);
}

TEST(IniOracle, ConfigparserReadsWhatWeWrite) {
    Table d = OracleTable();
    TempDir dir;
    WriteWholeFile(dir / "config", ini_dump_text(d.get()));
    testsupport::ProcessResult result = RunPython("oracles/ini_format.py", {"read", dir / "config"});
    ASSERT_EQ(result.exitCode, 0);

    // Every key configparser saw holds our value, and it saw every key we have.
    std::istringstream lines(result.output);
    std::string kind, first, second, section;
    int keys = 0;
    while (lines >> kind >> first) {
        if (kind == "S") {
            section = Unhex(first);
            continue;
        }
        lines >> second;
        SCOPED_TRACE(section + ":" + Unhex(first));
        const char* ours = dictionary_get(d.get(), (section + ":" + Unhex(first)).c_str());
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(HexOrDash(ours), second);
        ++keys;
    }
    int ourKeys = 0;
    for (int e = 0; e < d->n; ++e)
        if (d->val[e]) ++ourKeys;
    EXPECT_EQ(keys, ourKeys);

    // And we read it back to the same table.
    Table back(ini_load((dir / "config").c_str()));
    ASSERT_NE(back, nullptr);
    for (int e = 0; e < d->n; ++e) {
        if (!d->val[e]) continue;
        SCOPED_TRACE(d->key[e]);
        const char* value = dictionary_get(back.get(), d->key[e].c_str());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value), *d->val[e]);
    }
}

TEST(IniConveniences, TypedReadersAndWriters) {
    Table d = Parse("[s]\nn = 42x\nf = 2.5\nyes = Yes\nno = 0\nodd = q\n");
    EXPECT_EQ(ini_getint(d.get(), "s:n", -1), 42);
    EXPECT_EQ(ini_getint(d.get(), "s:missing", -1), -1);
    EXPECT_DOUBLE_EQ(ini_getdouble(d.get(), "s:f", 0), 2.5);
    EXPECT_TRUE(ini_getboolean(d.get(), "s:yes", false));
    EXPECT_FALSE(ini_getboolean(d.get(), "s:no", true));
    EXPECT_TRUE(ini_getboolean(d.get(), "s:odd", true));
    EXPECT_EQ(ini_getchar(d.get(), "s:odd", '-'), 'q');
    ini_setint(d.get(), "s:n", -7);
    EXPECT_STREQ(dictionary_get(d.get(), "s:n"), "-7");
    ini_setdouble(d.get(), "s:f", 0.125);
    EXPECT_STREQ(dictionary_get(d.get(), "s:f"), "0.125");
}

}  // namespace
