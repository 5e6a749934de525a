// The site file list model: admission by kind and mode, item equality, name
// conditioning, the fixed stores of the header set, the difference URL
// table, the list maker, Reset, stable references past the inline items, and
// the indexed look-ups against a plain scan from the first entry.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/errors/IndexError.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/text/SimpleIANATranscoder.h"
#include "sites/filelists/STDFileList.h"
#include "sites/filelists/STDFileListMaker.h"
#include "support/FileListFixtures.h"

namespace {

using filelisttest::Text;

STDFileItem::Versions Version(std::vector<uint32_t> parts) {
    STDFileItem::Versions v{};
    for (size_t i = 0; i < parts.size(); ++i) v.parts[i] = parts[i];
    return v;
}

STDFileItem Item(const std::string& name, const std::string& kind = "FILE", const std::string& sha1 = "abcd",
                 const std::string& url = "", int64_t seconds = 1000, uint32_t size = 10) {
    const std::string bytes = sha1.empty() ? std::string() : sha1;
    return STDFileItem(Stringy(kind.c_str()), URL(ConstData(url.empty() ? "http://r/" + name : url)),
                       Stringy(ConstData(name)), Instant(seconds * 1000000), size,
                       bytes.empty() ? OpenSSLHashValue() : OpenSSLHashValue(ConstData(bytes)), Version({1}),
                       Version({2}), Stringy());
}

TEST(STDFileList, ModesAdmitKindsByteForByte) {
    STDFileList clientOnly(STDFileListMode::ClientFilesOnly);
    STDFileList all(STDFileListMode::IncludeNonClientFiles);
    for (STDFileList* list : {&clientOnly, &all}) {
        list->AddItem(Item("a", "FILE"));
        list->AddItem(Item("b", "NONCLIENTFILE"));
        list->AddItem(Item("c", "file"));
        list->AddItem(Item("d", "OTHER"));
    }
    ASSERT_EQ(clientOnly.Count(), 1u);
    EXPECT_EQ(std::string(clientOnly[0].Name()), "a");
    ASSERT_EQ(all.Count(), 2u);
    EXPECT_EQ(std::string(all[1].Name()), "b");
    EXPECT_FALSE(clientOnly.KeepsNonClientFiles());
    EXPECT_TRUE(all.KeepsNonClientFiles());
}

TEST(STDFileItem, EqualityAndNames) {
    EXPECT_TRUE(Item("a", "FILE", "abcd", "http://one/") == Item("a", "NONCLIENTFILE", "abcd", "http://two/"));
    EXPECT_FALSE(Item("a", "FILE", "") == Item("a", "FILE", ""));
    EXPECT_FALSE(Item("a") == Item("b"));
    EXPECT_FALSE(Item("a", "FILE", "abcd") == Item("a", "FILE", "abce"));
    EXPECT_FALSE(Item("a", "FILE", "abcd", "", 1000) == Item("a", "FILE", "abcd", "", 1001));
    EXPECT_FALSE(Item("a", "FILE", "abcd", "", 1000, 1) == Item("a", "FILE", "abcd", "", 1000, 2));

    struct Row {
        const char* given;
        const char* kept;
    };
    const Row rows[] = {{"a/b/c", "c"}, {"dir/", ""}, {"plain", "plain"}, {"/lead", "lead"}, {"a\\b", "a\\b"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(std::string(Item(row.given).Name()), row.kept);
    }

    const STDFileItem local(FileLocation("/var/x/file.zkm"), Stringy("file.zkm"), Instant(5), 7, Version({}),
                            Version({}));
    EXPECT_EQ(std::string(local.Kind()), "FILE");
    EXPECT_EQ(Text(local.PreHAURL().TextWithFragment()), "file:////var/x/file.zkm");
    EXPECT_TRUE(local.SHA1().IsEmpty());
    EXPECT_EQ(local.RoundedModificationTime(), Instant(5));
}

TEST(FileListHeaderSet, FixedStoresCutAndCountAsAbsent) {
    FileListHeaderSet set;
    set.SetFullSiteURLText(ConstData(std::string(255, 'u')));
    EXPECT_EQ(set.FullSiteURLText().Length(), 255u);
    set.SetFullSiteURLText(ConstData(std::string(256, 'u')));
    EXPECT_TRUE(set.FullSiteURLText().IsEmpty());
    EXPECT_TRUE(set.FullSiteURL().IsEmpty());
    set.SetSiteDifferenceBaseURL(ConstData(std::string(256, 'd')));
    EXPECT_TRUE(set.SiteDifferenceBaseURL().IsEmpty());
    set.SetSiteDifferenceList(ConstData(std::string(300, '1')));
    EXPECT_EQ(set.SiteDifferenceList().Length(), 256u);
}

TEST(FileListHeaderSet, SiteDifferenceURLTable) {
    struct Row {
        const char* name;
        uint32_t version;
        std::string list;
        std::string base;
        uint32_t caller;
        std::string url;
    };
    const std::string base = "http://relay.example.com/diff/site_";
    const Row rows[] = {
        {"k = 2 finds '1'", 10, "0110", base, 8, base + "8"},
        {"k = 1 finds '0'", 10, "0110", base, 9, ""},
        {"k = 3 finds '1'", 10, "0110", base, 7, base + "7"},
        {"k = 4 finds '0'", 10, "0110", base, 6, ""},
        {"k = 5 is past the list", 10, "0110", base, 5, ""},
        {"the caller holds the version", 10, "0110", base, 10, ""},
        {"the caller is ahead", 10, "0110", base, 11, ""},
        {"the caller holds nothing", 10, "0110", base, 0, ""},
        {"no version", 0, "1111", base, 1, ""},
        {"no base", 10, "1111", "", 9, ""},
        {"a long version number", 4000000000u, "1", base, 3999999999u, base + "3999999999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileListHeaderSet set;
        set.SetVersion(row.version);
        set.SetSiteDifferenceList(ConstData(row.list));
        set.SetSiteDifferenceBaseURL(ConstData(row.base));
        EXPECT_EQ(Text(set.SiteDifferenceURL(row.caller).TextWithFragment()), row.url);
    }
    // The longest base a store keeps (255 bytes) with the longest number
    // stays below the 280-byte room.
    FileListHeaderSet set;
    set.SetVersion(100000);
    set.SetSiteDifferenceList(ConstData("1"));
    set.SetSiteDifferenceBaseURL(ConstData(std::string(255, 'b')));
    EXPECT_EQ(set.SiteDifferenceURL(99999).TextWithFragment().Length(), 260u);
    set.SetVersion(4294967295u);
    set.SetSiteDifferenceBaseURL(ConstData(std::string(255, 'b')));
    EXPECT_EQ(set.SiteDifferenceURL(4294967294u).TextWithFragment().Length(), 265u);
}

TEST(STDFileListMaker, FillsTheListFromTheHeaderSet) {
    FileListHeaderSet h;
    h.SetVersion(10);
    h.SetFullSiteURLText(ConstData("http://relay/full.zip"));
    h.SetFullSiteSize(999);
    h.SiteLevelRelevance() = "true";
    h.SetSourceVersions(Version({3, 4}));
    h.SetSiteDifferenceBaseURL(ConstData("http://relay/diff_"));
    h.SetSiteDifferenceList(ConstData("01"));
    h.SetUniqueId(55);
    h.SetDisplayName(CopiedUString<UTF8>(MakeUString<UTF8>(ConstData("Näme").Start(), ConstData("Näme").End()).Ref()));

    STDFileList list(STDFileListMode::ClientFilesOnly);
    FileListHeaderSet copy;
    STDFileListMaker maker;
    FileListReceiver& receiver = maker(8, list, copy);
    receiver.Start(h);
    receiver.ReceiveFileListEntry(Item("x"));
    receiver.ReceiveFileListEntry(Item("y", "NONCLIENTFILE"));
    receiver.ReceiveEnd();
    EXPECT_EQ(list.Version(), 10u);
    EXPECT_EQ(Text(list.FullSiteURL().TextWithFragment()), "http://relay/full.zip");
    EXPECT_EQ(list.FullSiteSize(), 999u);
    EXPECT_EQ(list.SiteLevelRelevance(), "true");
    EXPECT_EQ(list.SourceVersions().Part(1), 4u);
    EXPECT_EQ(Text(list.DiffURL().TextWithFragment()), "http://relay/diff_8");
    EXPECT_EQ(list.UniqueId(), 55u);
    EXPECT_FALSE(list.HasActionSiteEpoch());
    EXPECT_EQ(EncodingCast<std::string>(list.DisplayName()), "Näme");
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(copy.Version(), 10u);
    EXPECT_EQ(copy.UniqueId(), 55u);

    h.SetActionSiteEpochText(ConstData("Tue, 02 Jan 2024 03:04:05 +0000"));
    receiver.Start(h);
    EXPECT_TRUE(list.HasActionSiteEpoch());
    EXPECT_TRUE(list.ActionSiteEpoch() == TextToTime("Tue, 02 Jan 2024 03:04:05 +0000"));
    EXPECT_EQ(list.Count(), 0u);

    h.SetActionSiteEpochText(ConstData("Tue, 02 Jan 2024 03:04:05"));
    EXPECT_THROW(receiver.Start(h), NoTimeZone);
}

TEST(STDFileList, ResetKeepsIdAndDisplayName) {
    STDFileList list(STDFileListMode::ClientFilesOnly);
    list.SetVersion(3);
    list.SetUniqueId(9);
    list.SetFullSiteSize(4);
    list.SetSiteLevelRelevance("false");
    list.SetDiffURL(URL(ConstData("http://d/")));
    list.SetFullSiteURL(URL(ConstData("http://f/")));
    list.SetSourceVersions(Version({1, 1}));
    list.SetActionSiteEpoch(TimeObject());
    const std::string name = "Site";
    list.SetDisplayName(MakeUString<UTF8>(ConstData(name).Start(), ConstData(name).End()).Ref());
    list.AddItem(Item("a"));
    list.Reset();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Version(), 0u);
    EXPECT_EQ(list.FullSiteSize(), 0u);
    EXPECT_EQ(list.SiteLevelRelevance(), "");
    EXPECT_TRUE(list.DiffURL().IsEmpty());
    EXPECT_TRUE(list.FullSiteURL().IsEmpty());
    EXPECT_EQ(list.SourceVersions().Part(0), 0u);
    EXPECT_FALSE(list.HasActionSiteEpoch());
    EXPECT_EQ(list.UniqueId(), 9u);
    EXPECT_EQ(EncodingCast<std::string>(list.DisplayName()), "Site");
}

TEST(STDFileList, ReferencesStayValidPastTheInlineItems) {
    STDFileList list(STDFileListMode::ClientFilesOnly);
    std::vector<const STDFileItem*> places;
    for (int i = 0; i < 50; ++i) {
        list.AddItem(Item("f" + std::to_string(i)));
        places.push_back(&list[i]);
    }
    for (int i = 50; i < 500; ++i) list.AddItem(Item("f" + std::to_string(i)));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(places[i], &list[i]);
        EXPECT_EQ(std::string(places[i]->Name()), "f" + std::to_string(i));
    }
    uint32_t visited = 0;
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop) {
        if (loop.Index() == 0) list.AddItem(Item("added-during-the-loop"));
        ++visited;
    }
    EXPECT_EQ(visited, 501u);
    EXPECT_THROW(list.Set(501), IndexError);
    EXPECT_NO_THROW(list.Set(500));
}

// The look-ups answer as a scan from the first entry does, for names and
// URLs that collide, differ only in escapes or case, and after changes.
TEST(STDFileList, IndexedLookUpsAnswerAsAScanDoes) {
    const std::vector<std::string> urls = {
        "http://r/a",     "http://r/%61",    "HTTP://r/a",  "http://R/a",    "http://r//a",  "http://r/a/",
        "http://r/a;p",   "http://r/a%3Bp",  "http://r/a?q", "http://r/a#f",  "http://r/%2F", "http://r//",
        "file:////var/x", "file:///var/x",   "mailto:a%40b", "mailto:a@b",   "relative/a",   "relative%2Fa",
        "http://r/a%4",   "http://r/a%41",   "http://r/aA",  "",             "http://%72/a", "http://r/A",
    };
    const std::vector<std::string> names = {"a", "A", "b", "a", "", "dup", "dup", "c%41"};
    std::mt19937 random(31);
    STDFileList list(STDFileListMode::ClientFilesOnly);
    for (int i = 0; i < 400; ++i) {
        const std::string& url = urls[random() % urls.size()];
        list.AddItem(Item(names[random() % names.size()], "FILE", "abcd", url.empty() ? "x" : url));
    }
    auto scanByName = [&](const std::string& name) -> const STDFileItem* {
        for (uint32_t i = 0; i < list.Count(); ++i) {
            if (std::string(list[i].Name().CString(), list[i].Name().GetLength()) == name) return &list[i];
        }
        return nullptr;
    };
    auto scanByURL = [&](const URL& url) -> const STDFileItem* {
        for (uint32_t i = 0; i < list.Count(); ++i) {
            if (list[i].PreHAURL() == url) return &list[i];
        }
        return nullptr;
    };
    auto check = [&] {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(list.FindByName(ConstData(name)), scanByName(name));
        }
        EXPECT_EQ(list.FindByName(ConstData("missing")), nullptr);
        for (const std::string& text : urls) {
            SCOPED_TRACE(text);
            const URL url{ConstData(text)};
            EXPECT_EQ(list.FindByPreHAURL(url), scanByURL(url));
        }
    };
    // The table holds URLs that are equal without equal texts.
    ASSERT_TRUE(URL(ConstData("http://r/a")) == URL(ConstData("http://r/%61")));
    ASSERT_TRUE(URL(ConstData("mailto:a%40b")) == URL(ConstData("mailto:a@b")));
    check();
    // Entries added after a look-up are found; so is what Set changed.
    list.AddItem(Item("late", "FILE", "abcd", "http://r/late"));
    EXPECT_EQ(list.FindByName(ConstData("late")), &list[list.Count() - 1]);
    list.Set(0).SetSize(12345);
    EXPECT_EQ(list.FindByName(ConstData("late")), &list[list.Count() - 1]);
    check();
    list.RemoveItems();
    EXPECT_EQ(list.FindByName(ConstData("a")), nullptr);
}

}  // namespace
