#include "transport/http/downloads/DownloadFileInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Expected {
    const char* size;
    const char* hashType;
    const char* hash;
    const char* url;
};

void ExpectFields(const DownloadFileInfo& info, const Expected& expected) {
    EXPECT_STREQ(info.m_size, expected.size);
    EXPECT_STREQ(info.m_hashType, expected.hashType);
    EXPECT_STREQ(info.m_hash, expected.hash);
    EXPECT_STREQ(info.m_url, expected.url);
}

struct HeaderRow {
    const char* value;
    Expected expected;
};

TEST(DownloadFileInfo, PrefetchValueGivesSizeDigestAndUrl) {
    const HeaderRow rows[] = {
        {"1024, sha1:ABC , http://h/f", {"1024", "sha1", "ABC", "http://h/f"}},
        {"\t1024\r\n,sha1:ABC,http://h/f\r\n", {"1024", "sha1", "ABC", "http://h/f"}},
        // The URL is all after the second comma, commas included.
        {"7, sha1:ab, http://h/a,b,c ", {"7", "sha1", "ab", "http://h/a,b,c"}},
        // The type is everything before the digest's last ':'.
        {"7, x:y:z, u", {"7", "x:y", "z", "u"}},
        {"7, sha1:null, u", {"7", "sha1", "", "u"}},
        {"7, null, u", {"7", "", "", "u"}},
        {"7, :, u", {"7", "", "", "u"}},
        {"7, SHA1:NULL, u", {"7", "SHA1", "NULL", "u"}},
        {"size:9, sha1:ab, u", {"size:9", "sha1", "ab", "u"}},
        // One comma: the size alone; none: nothing at all.
        {"1024, sha1:ABC", {"1024", "", "", ""}},
        {"1024 sha1:ABC http://h/f", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {",,", {"", "", "", ""}},
        {" , sha1 : ab , ", {"", "sha1", "ab", ""}},
    };
    for (const HeaderRow& row : rows) {
        SCOPED_TRACE(row.value);
        const DownloadFileInfo info{ConstData(row.value)};
        ExpectFields(info, row.expected);
        EXPECT_TRUE(info.m_name.IsEmpty());
        EXPECT_TRUE(info.m_required);
        EXPECT_FALSE(info.m_utility);
    }
}

struct FieldsRow {
    const char* url;
    const char* sizeField;
    const char* hashField;
    Expected expected;
};

TEST(DownloadFileInfo, ScriptFieldsGiveSizeOnlyAfterLowerCaseSizePrefix) {
    const FieldsRow rows[] = {
        {" http://h/f\r\n", "size: 1024 ", "sha1: ab ", {"1024", "sha1", "ab", "http://h/f"}},
        {"u", "size:12", "sha1:null", {"12", "sha1", "", "u"}},
        {"u", "size:null", "", {"", "", "", "u"}},
        {"u", "SIZE:12", "", {"", "", "", "u"}},
        {"u", "12", "", {"", "", "", "u"}},
        {"u", " size:12", "", {"", "", "", "u"}},
        {"u", "size:", "null", {"", "", "", "u"}},
        {"", "", "", {"", "", "", ""}},
    };
    for (const FieldsRow& row : rows) {
        SCOPED_TRACE(std::string(row.url) + "|" + row.sizeField + "|" + row.hashField);
        const DownloadFileInfo info(ConstData(row.url), ConstData(row.sizeField), ConstData(row.hashField),
                                    ConstData(" kept as given "), false);
        ExpectFields(info, row.expected);
        EXPECT_STREQ(info.m_name, " kept as given ");
        EXPECT_FALSE(info.m_required);
        EXPECT_FALSE(info.m_utility);
    }
}

TEST(DownloadFileInfo, CrackLeavesFieldsAloneWithoutColon) {
    DownloadFileInfo info(ConstData("1, md5:aa, u"));
    info.CrackHashTypeAndValue(ConstData("sha1"));
    EXPECT_STREQ(info.m_hashType, "md5");
    EXPECT_STREQ(info.m_hash, "aa");
    info.CrackHashTypeAndValue(ConstData("sha256:bb"));
    EXPECT_STREQ(info.m_hashType, "sha256");
    EXPECT_STREQ(info.m_hash, "bb");
}

TEST(DownloadFileInfo, NameFallsBackToTheUrlsLastComponent) {
    struct Row {
        const char* url;
        const char* name;
        const char* expected;
    };
    const Row rows[] = {
        {"http://host/dir/file.bin", "", "file.bin"},
        {"http://host/dir/file.bin", "given.exe", "given.exe"},
        {"http://host/dir/", "", ""},
        {"file.bin", "", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.url) + " " + row.name);
        const DownloadFileInfo info(ConstData(row.url), ConstData(""), ConstData(""), ConstData(row.name), true);
        EXPECT_STREQ(info.GetName(), row.expected);
    }
}

}  // namespace
