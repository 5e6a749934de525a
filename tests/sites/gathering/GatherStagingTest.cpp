// The staging look-ups of gathering: which listed item a file of the site
// or staging directory stands for (names compared as file locations are,
// ASCII case ignored; the first of several items of one name), and which
// staged files survive the clean-up.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <string>

#include "crypto/openssl/OpenSSLSetup.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "sites/gathering/Gather.h"
#include "sites/gathering/ListedNameIndex.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

// Checks static look-ups of Gather and ListedNameIndex against a list held in memory and files
// written straight onto the stage; no relay runs and nothing is gathered. Sha1 and Item make list
// entries whose size and digest come from one content string, so a staged file written with that
// same string matches its item. A test fills the fixture's list first and asks its questions
// afterwards. The site, its stage and the list belong to one test.
OpenSSLHashValue Sha1(const std::string& bytes) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return OpenSSLHashValue(ConstData(digest, SHA_DIGEST_LENGTH));
}

STDFileItem Item(const char* name, const std::string& content) {
    return STDFileItem("FILE", URL(ConstData("http://relay/f")), name, Instant(), static_cast<uint32_t>(content.size()),
                       Sha1(content), ConstManyVersionRef(), ConstManyVersionRef(), "");
}

class GatherStaging : public ::testing::Test {
protected:
    // The site is held by a raw pointer and goes here, while the storage override and the
    // temporary directory, which are members, still exist.
    void TearDown() override {
        delete site;
        SiteMapHolder::ReleaseAll();
    }
    std::string Stage(const char* name) { return std::string(site->GatherDirectory().FullPathName()) + "/" + name; }

    // The order of these members matters: the directory is made first, the storage path is then
    // pointed into it, and the site is constructed after both.
    testsupport::TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    Site* site = new Site("Staging", URL(ConstData("http://relay/staging")), SiteType(), "");
    STDFileList list{STDFileListMode::ClientFilesOnly};
};

TEST_F(GatherStaging, ItemsAreFoundByTheirLocationIgnoringCase) {
    list.AddItem(Item("Alpha.zkm", "one"));
    list.AddItem(Item("beta.txt", "two"));
    list.AddItem(Item("alpha.ZKM", "three"));
    const ListedNameIndex index(list);
    const FileLocation stage = site->GatherDirectory();
    const FileLocation local = site->SiteDirectory();
    struct Case {
        const char* name;
        FileLocation location;
        const char* first;  // null: no item
        size_t count;
    } cases[] = {
        {"exact name", FileLocation(stage, "beta.txt"), "beta.txt", 1},
        {"other case", FileLocation(stage, "BETA.TXT"), "beta.txt", 1},
        {"two items of one name, list order", FileLocation(stage, "ALPHA.zkm"), "Alpha.zkm", 2},
        {"unlisted", FileLocation(stage, "gamma"), nullptr, 0},
        {"another directory", FileLocation(FileLocation(stage, "sub"), "beta.txt"), nullptr, 0},
        {"the site directory is not the stage", FileLocation(local, "beta.txt"), nullptr, 0},
        {"a name that only ends like one", FileLocation(stage, "xbeta.txt"), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.ItemsAt(stage, c.location).size(), c.count);
        const STDFileItem* item = Gather::STDFileListFindItemOnStage(list, *site, c.location);
        // A look-up that finds nothing and a null in the table both become an empty string, so one
        // comparison covers found and not found.
        EXPECT_EQ(item ? std::string(item->Name()) : "", c.first ? c.first : "");
    }
    // The final location of an item lies in the site directory, so here the stage is the wrong
    // place, the reverse of the look-up above.
    EXPECT_TRUE(Gather::STDFileListFinalLocationInList(list, *site, FileLocation(local, "BETA.txt")));
    EXPECT_FALSE(Gather::STDFileListFinalLocationInList(list, *site, FileLocation(stage, "beta.txt")));
}

TEST_F(GatherStaging, AStagedFileStaysOnlyWhileItMatchesItsItem) {
    InitializeOpenSSL(false);
    list.AddItem(Item("kept.txt", "kept\n"));
    list.AddItem(Item("changed.txt", "new content\n"));
    list.AddItem(Item("twice.txt", "long version\n"));
    list.AddItem(Item("twice.txt", "short\n"));
    // The item states 3 bytes but has no digest. The staged "abc" has the right size and is still
    // not taken as staged: size alone is not enough.
    STDFileItem noDigest("FILE", URL(ConstData("http://relay/n")), "nodigest.txt", Instant(), 3, OpenSSLHashValue(),
                         ConstManyVersionRef(), ConstManyVersionRef(), "");
    list.AddItem(noDigest);
    testsupport::WriteWholeFile(Stage("kept.txt"), "kept\n");
    testsupport::WriteWholeFile(Stage("changed.txt"), "old content\n");  // same size, other SHA-1
    testsupport::WriteWholeFile(Stage("twice.txt"), "short\n");          // the second item's size and digest
    testsupport::WriteWholeFile(Stage("nodigest.txt"), "abc");
    testsupport::WriteWholeFile(Stage("stray.txt"), "stray");
    EXPECT_TRUE(Gather::AlreadyStaged(FileLocation(Stage("kept.txt").c_str()), *site, list));
    EXPECT_FALSE(Gather::AlreadyStaged(FileLocation(Stage("changed.txt").c_str()), *site, list));
    // The first item of this name states 13 bytes and the staged file has 6, which fits the second
    // item. A match with a later item of the same name is enough.
    EXPECT_TRUE(Gather::AlreadyStaged(FileLocation(Stage("twice.txt").c_str()), *site, list));
    EXPECT_FALSE(Gather::AlreadyStaged(FileLocation(Stage("nodigest.txt").c_str()), *site, list));
    EXPECT_FALSE(Gather::AlreadyStaged(FileLocation(Stage("missing.txt").c_str()), *site, list));
}

}  // namespace
