#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/storage/StoredStringy.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

class StoredStrings : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::string P(const char* name) { return dir / name; }
};

TEST_F(StoredStrings, StoredStringRecords) {
    FileWritingPath path(P("f").c_str(), FileWritingPath::OpenNewFile(), AdviceFileTypes::Text());
    FileWriter writer(path, 0);
    const std::string longest(1022, 'x');
    WriteStringy(Stringy(longest.c_str()), writer);
    EXPECT_EQ(writer.Position(), 1029u);
    WriteStringy(Stringy(), writer);
    WriteStringy(Stringy("abc"), writer);
    EXPECT_THROW(WriteStringy(Stringy(std::string(1023, 'y').c_str()), writer), FormatError);
    EXPECT_EQ(writer.Position(), 1029u + 7 + 10);
    const std::string bytes = ReadWholeFile(P("f"));
    EXPECT_EQ(bytes.substr(0, 6), std::string("[\x00\x00\x03\xff]", 6));
    EXPECT_EQ(bytes.substr(1029, 7), std::string("[\x00\x00\x00\x01]\x00", 7));
    EXPECT_EQ(bytes.substr(1036), std::string("[\x00\x00\x00\x04]abc\x00", 10));
    FileReader reader(path, 0);
    Stringy text;
    ReadStringy(text, reader);
    EXPECT_EQ(std::string(text.CString()), longest);
    ReadStringy(text, reader);
    EXPECT_EQ(text.GetLength(), 0u);
    ReadStringy(text, reader);
    EXPECT_STREQ(text.CString(), "abc");
    Stringy untouched("keep");
    EXPECT_THROW(ReadStringy(untouched, reader), EndOfFileError);
    EXPECT_STREQ(untouched.CString(), "keep");
}

TEST_F(StoredStrings, MalformedStoredStrings) {
    struct Row {
        std::string record;
        const char* error;
    } rows[] = {
        {std::string("(\x00\x00\x00\x02]a\x00", 8), "FormatError"},
        {std::string("[\x00\x00\x00\x02)a\x00", 8), "FormatError"},
        {std::string("[\x00\x00\x04\x00]", 6) + std::string(1024, 'z'), "FormatError"},
        {std::string("[\x00\x00\x00\x09]abc", 9), "EndOfFileError"},
        {std::string("[\x00\x00", 3), "EndOfFileError"},
        // Each field is judged as it is read: a wrong bracket or size is a
        // format error even in a record cut short behind it.
        {std::string("(", 1), "FormatError"},
        {std::string("[\x00\x00\x04\x00", 5), "FormatError"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        WriteWholeFile(P("bad"), row.record);
        FileReadingPath path(P("bad").c_str());
        FileReader reader(path, 0);
        Stringy text("keep");
        std::string thrown;
        try {
            ReadStringy(text, reader);
        } catch (const DebuggableException& e) {
            thrown = e.ClassName();
        }
        EXPECT_EQ(thrown, row.error);
        EXPECT_STREQ(text.CString(), "keep");
    }
    WriteWholeFile(P("zero"), std::string("[\x00\x00\x00\x00]", 6));
    FileReadingPath path(P("zero").c_str());
    FileReader reader(path, 0);
    Stringy text("keep");
    ReadStringy(text, reader);
    EXPECT_EQ(text.GetLength(), 0u);
}

}  // namespace
