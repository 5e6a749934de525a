#include "actions/items/ActionParameterTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ValueOf(const ActionParameterTable& table, const std::string& name) {
    ConstData value;
    if (!table.Find(ConstData(name), value)) return "<none>";
    return MakeString(value);
}

std::string Entries(const ActionParameterTable& table) {
    std::string all;
    for (uint32_t i = 0; i < table.GetCount(); ++i) all += MakeString(table.GetEntry(i).AsConstData()) + "|";
    return all;
}

struct LineRow {
    const char* line;
    bool decode;
    bool accepted;
    const char* name;   // looked up when accepted
    const char* value;
};

TEST(ActionParameterTable, DefinitionsParseOrFailWholly) {
    const LineRow rows[] = {
        {"\"a\" = \"b\"\r\n", false, true, "a", "b"},
        {"\"a\"\t=\t\"b\" \t\r\n", false, true, "a", "b"},
        {"\"a\"=\"b\"", false, true, "a", "b"},
        {"\"a\" = \"b\"x", false, false, "", ""},
        {"\"a\" = \"b\"\r\nx", false, false, "", ""},
        {"x\"a\" = \"b\"", false, false, "", ""},
        {"\"a\" \"b\"", false, false, "", ""},
        {"\"a\" = b\"", false, false, "", ""},
        {"\"\" = \"b\"", false, false, "", ""},
        {"\"a=c\" = \"b\"", false, false, "", ""},
        // Quotes and "=" inside the value are kept; the value may be empty.
        {"\"q\" = \"say \"hi\" = x\"", false, true, "q", "say \"hi\" = x"},
        {"\"e\" = \"\"", false, true, "e", ""},
        {"\"n m\" = \"v\"", false, true, "n m", "v"},
        // Short texts end before the parts a definition needs; the value's
        // opening quote must come before the final one.
        {"", false, false, "", ""},
        {"\r\n", false, false, "", ""},
        {"\"", false, false, "", ""},
        {"\"\"", false, false, "", ""},
        {"\"a\"", false, false, "", ""},
        {"\"a\" =\"", false, false, "", ""},
        {"\"a\" = \"", false, false, "", ""},
        {"\"a", false, false, "", ""},
        // Decoding: two bytes after each '%', a non-digit counting as 0.
        {"\"p\" = \"%41%4a\"", true, true, "p", "AJ"},
        {"\"p\" = \"%41%4a\"", false, true, "p", "%41%4a"},
        {"\"p\" = \"x%4\"", true, false, "", ""},
        {"\"p\" = \"x%4\"", false, true, "p", "x%4"},
        {"\"p\" = \"%\"", true, false, "", ""},
        {"\"p\" = \"100%25 %2B+\"", true, true, "p", "100% ++"},
        {"\"p\" = \"%4z%z1\"", true, true, "p", "@\x01"},
        {"\"p\" = \"plain\"", true, true, "p", "plain"},
    };
    for (const LineRow& row : rows) {
        SCOPED_TRACE(std::string(row.line) + (row.decode ? " (decoded)" : ""));
        ActionParameterTable table;
        EXPECT_EQ(table.Add(ConstData(row.line), row.decode), row.accepted);
        EXPECT_EQ(table.GetCount(), row.accepted ? 1u : 0u);
        if (row.accepted) {
            EXPECT_EQ(ValueOf(table, row.name), row.value);
        }
    }
}

TEST(ActionParameterTable, DecodedBytesMayBeAnyByte) {
    ActionParameterTable table;
    ASSERT_TRUE(table.Add(ConstData("\"z\" = \"a%00b%zzc%FF\""), true));
    EXPECT_EQ(ValueOf(table, "z"), std::string("a\0b\0c\xff", 6));
}

TEST(ActionParameterTable, FirstDefinitionWins) {
    ActionParameterTable table;
    ASSERT_TRUE(table.Add(ConstData("\"a\" = \"first\""), false));
    EXPECT_FALSE(table.Add(ConstData("\"a\" = \"second\""), false));
    EXPECT_FALSE(table.Add(ConstData("\"a\" = \"third%41\""), true));
    // A name differing in case or extending the first is another name.
    EXPECT_TRUE(table.Add(ConstData("\"A\" = \"upper\""), false));
    EXPECT_TRUE(table.Add(ConstData("\"ab\" = \"longer\""), false));
    EXPECT_EQ(Entries(table), "a=first|A=upper|ab=longer|");
}

TEST(ActionParameterTable, FindMatchesWholeNamesOnly) {
    ActionParameterTable table;
    ASSERT_TRUE(table.Add(ConstData("\"abc\" = \"long\""), false));
    EXPECT_EQ(ValueOf(table, "ab"), "<none>");
    EXPECT_EQ(ValueOf(table, "abcd"), "<none>");
    EXPECT_EQ(ValueOf(table, ""), "<none>");
    ASSERT_TRUE(table.Add(ConstData("\"ab\" = \"\""), false));
    ConstData value("untouched");
    ASSERT_TRUE(table.Find(ConstData("ab"), value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(ValueOf(table, "abc"), "long");
    ConstData missing("kept");
    EXPECT_FALSE(table.Find(ConstData("x"), missing));
    EXPECT_EQ(MakeString(missing), "kept");
}

TEST(ActionParameterTable, PreDownloadEntriesAreRemovedBackToTheMark) {
    ActionParameterTable table;
    ASSERT_TRUE(table.Add(ConstData("\"before\" = \"1\""), false));
    table.MarkPreDownloadEntries();
    ASSERT_TRUE(table.Add(ConstData("\"pre1\" = \"2\""), false));
    ASSERT_TRUE(table.Add(ConstData("\"pre2\" = \"3\""), false));
    table.RemovePreDownloadEntries();
    EXPECT_EQ(Entries(table), "before=1|");
    // The run defines them again; the mark still stands.
    EXPECT_TRUE(table.Add(ConstData("\"pre1\" = \"4\""), false));
    table.RemovePreDownloadEntries();
    EXPECT_EQ(Entries(table), "before=1|");
    // Nothing after the mark: nothing removed.
    table.RemovePreDownloadEntries();
    EXPECT_EQ(Entries(table), "before=1|");
}

TEST(ActionParameterTable, AssignmentReplacesEntriesAndMark) {
    ActionParameterTable source;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(source.Add(ConstData("\"n" + std::to_string(i) + "\" = \"v" + std::to_string(i) + "\""), false));
    source.MarkPreDownloadEntries();
    ASSERT_TRUE(source.Add(ConstData("\"late\" = \"x\""), false));
    ActionParameterTable target;
    ASSERT_TRUE(target.Add(ConstData("\"old\" = \"gone\""), false));
    target = source;
    EXPECT_EQ(Entries(target), Entries(source));
    EXPECT_EQ(ValueOf(target, "old"), "<none>");
    EXPECT_EQ(ValueOf(target, "n19"), "v19");
    // Deep: the source going away leaves the copy intact, and the mark came along.
    source = ActionParameterTable();
    target.RemovePreDownloadEntries();
    EXPECT_EQ(target.GetCount(), 20u);
    EXPECT_EQ(ValueOf(target, "late"), "<none>");
    EXPECT_EQ(ValueOf(target, "n7"), "v7");
    const ActionParameterTable copy(target);
    EXPECT_EQ(Entries(copy), Entries(target));
}

}  // namespace
