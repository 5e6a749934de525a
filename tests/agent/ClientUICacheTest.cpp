// The UI cache start-up builds for the notification program: which names
// are taken, the support directory winning over the library's reference
// files, the dashboard pages answered into their current copies, the action
// site's icon as the fallback, and the session directory left writable by
// the agent alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "agent/ClientWorld.h"
#include "agent/UICacheRebuild.h"
#include "runtime/processes/ProcessServices.h"
#include "sites/Site.h"
#include "sites/SiteType.h"
#include "support/InstalledSiteHooks.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

TEST(ClientUICache, TheFilterTakesPlainNamesTheReservedOnesAndTranslations) {
    struct Row {
        const char* name;
        bool taken;
    };
    const Row rows[] = {
        {"page.html", true},           {"logo.png", true},
        {"_clientui.ico", true},       {"_noselection.html", true},
        {"_dashboard.html", true},     {"_technician.html", true},
        {"_brand.xlat", true},         {"_brandFR.xlat", true},
        {"_bran.xlat", false},         {"_brand.xla", false},
        {"_brand.xlat.old", false},    {"_brandxlat", false},
        {"_Brand.xlat", false},        {"_other.html", false},
        {"_currentDashboard.html", false}, {"_clientui.ICO", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.taken, IsUICacheFile(row.name));
    }
}

TEST(ClientUICache, TheCacheIsRebuiltFromReferenceAndSupportFiles) {
    clienttest::ClientWorld world;
    world.Configure();
    const std::string reference = world.Lib() + "/Reference";
    const std::string support = world.Data() + "/__UISupport";
    const std::string cache = world.Data() + "/__UICache";
    const std::string session = world.Data() + "/__UISession";
    testsupport::RunCommand("mkdir -p '" + reference + "' '" + support + "' '" + cache + "' '" + session + "/old'");
    WriteWholeFile(reference + "/page.html", "reference page");
    WriteWholeFile(reference + "/shared.html", "reference copy");
    WriteWholeFile(reference + "/_brand.xlat", "translation");
    WriteWholeFile(reference + "/_other.html", "private");
    WriteWholeFile(reference + "/_dashboard.html", "<html>dashboard</html>");
    WriteWholeFile(support + "/shared.html", "support copy");
    WriteWholeFile(support + "/_technician.html", "<html>technician</html>");
    WriteWholeFile(support + "/_secret.txt", "private");
    WriteWholeFile(cache + "/stale.html", "from the last run");

    const int status = testsupport::RunInChild([&] {
        PlatformStoragePathSetup();
        testsupport::InstalledSiteHooks hooks;
        Site* site = new Site(Stringy("actionsite"), URL(ConstData("http://relay.example/sites/actionsite")),
                              SiteType(true, 0, nullptr, nullptr), Stringy());
        WriteWholeFile(std::string(site->SiteDirectory().FullPathName()) + "/_clientui.ico", "site icon");
        // A daemon may run with an empty file-creation mask.
        umask(0);
        RebuildUICache(site);
        return 0;
    });
    ASSERT_EQ(0, status);

    EXPECT_EQ("reference page", ReadWholeFile(cache + "/page.html"));
    EXPECT_EQ("support copy", ReadWholeFile(cache + "/shared.html")) << "the support file wins";
    EXPECT_EQ("translation", ReadWholeFile(cache + "/_brand.xlat"));
    EXPECT_FALSE(PathExists(cache + "/_other.html"));
    EXPECT_FALSE(PathExists(cache + "/_secret.txt"));
    EXPECT_FALSE(PathExists(cache + "/stale.html")) << "the cache is emptied first";
    EXPECT_EQ("site icon", ReadWholeFile(cache + "/_clientui.ico")) << "the action site's icon fills the gap";
    EXPECT_EQ("<html>dashboard</html>", ReadWholeFile(cache + "/_currentDashboard.html"));
    EXPECT_EQ("<html>technician</html>", ReadWholeFile(cache + "/_currentTechnician.html"));

    struct stat st;
    ASSERT_EQ(0, stat(session.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0755u, st.st_mode & 07777) << "only the agent may add or remove session folders";
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_FALSE(PathExists(session + "/old")) << "the session directory is emptied";
}

}  // namespace
