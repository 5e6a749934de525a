// The installed layout: `cmake --install` of this build into a scratch
// DESTDIR gives exactly the agent's tree, each program carries its version
// block (read by our reader and by readelf), the agent finds its UI program
// beside itself, and the systemd unit passes systemd-analyze verify.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "evaluation/loading/ModuleVersion.h"
#include "runtime/storage/StoragePath.h"
#include "support/TestSupport.h"
#include "transport/http/messages/HeaderHandler.h"

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

class InstallTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new testsupport::TempDir;
        s_install = RunCommand("DESTDIR=" + ShellQuote(s_root->Path()) + " " + ShellQuote(ZIV_CMAKE_COMMAND) +
                               " --install " + ShellQuote(ZIV_BUILD_DIR) + " 2>&1");
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_install.exitCode, 0) << s_install.output; }

    static std::string Root() { return s_root->Path(); }
    static std::string Installed(const std::string& path) { return Root() + path; }

    static testsupport::TempDir* s_root;
    static testsupport::ProcessResult s_install;
};

testsupport::TempDir* InstallTree::s_root = nullptr;
testsupport::ProcessResult InstallTree::s_install;

}  // namespace

TEST_F(InstallTree, HoldsExactlyTheAgentsLayout) {
    // Every path below the root: 'd' directory, 'x' executable file, 'f'
    // other file.
    std::map<std::string, char> tree;
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        std::string path = entry.path().string().substr(Root().size());
        char kind = 'f';
        if (entry.is_directory()) {
            kind = 'd';
        } else if ((entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none) {
            kind = 'x';
        }
        tree[path] = kind;
    }
    const std::map<std::string, char> expected{
        {"/etc", 'd'},
        {"/etc/opt", 'd'},
        {"/etc/opt/ZIVClient", 'd'},
        {"/lib", 'd'},
        {"/lib/systemd", 'd'},
        {"/lib/systemd/system", 'd'},
        {"/lib/systemd/system/ZIVClient.service", 'f'},
        {"/opt", 'd'},
        {"/opt/ZIVClient", 'd'},
        {"/opt/ZIVClient/Quz", 'x'},
        {"/opt/ZIVClient/XZIVClientUI", 'x'},
        {"/opt/ZIVClient/ZIVClient", 'x'},
        {"/opt/ZIVClient/ZIVLib", 'd'},
        {"/opt/ZIVClient/ZIVLib/Inspectors", 'd'},
        {"/opt/ZIVClient/ZIVLib/Reference", 'd'},
        {"/opt/ZIVClient/ZIVLib/libEngine.so", 'f'},
        {"/opt/ZIVClient/xQuz", 'x'},
        {"/var", 'd'},
        {"/var/opt", 'd'},
        {"/var/opt/ZIVClient", 'd'},
    };
    EXPECT_EQ(tree, expected);

    struct stat storage {};
    ASSERT_EQ(stat(Installed("/var/opt/ZIVClient").c_str(), &storage), 0);
    EXPECT_EQ(storage.st_mode & 07777, 0755u) << "only the owner writes the storage root";
}

// The library and UI locations the agent derives from its own place are the
// installed ones.
TEST_F(InstallTree, TheAgentFindsItsUIProgramAndLibraryBesideIt) {
    StoragePath::Reset();
    StoragePath::SetExecutableLocation(FileLocation(Installed("/opt/ZIVClient/ZIVClient").c_str()));
    StoragePath::SetLibLocation(FileLocation(Installed("/opt/ZIVClient/ZIVLib").c_str()));
    EXPECT_TRUE(fs::is_regular_file(StoragePath::GetUIAppLocation().FullPathName()));
    EXPECT_TRUE(fs::is_regular_file(StoragePath::GetEngineLocation().FullPathName()));
    EXPECT_TRUE(fs::is_directory(StoragePath::GetUIReferenceLocation().FullPathName()));
    StoragePath::Reset();
}

TEST_F(InstallTree, EveryProgramCarriesItsVersionBlock) {
    const WinVersion agent = WinVersionFromString(cClientVersionText, static_cast<uint32_t>(std::strlen(cClientVersionText)));
    struct Row {
        const char* path;
        const char* moduleName;
    } rows[] = {
        {"/opt/ZIVClient/ZIVClient", "ZIVClient"},
        {"/opt/ZIVClient/XZIVClientUI", "XZIVClientUI"},
        {"/opt/ZIVClient/Quz", "Quz"},
        {"/opt/ZIVClient/xQuz", "xQuz"},
        {"/opt/ZIVClient/ZIVLib/libEngine.so", "libEngine.so"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ModuleVersion version;
        Stringy moduleName;
        bool isInspector = true;
        ASSERT_TRUE(ModuleVersion::GetModuleVersion(Installed(row.path).c_str(), version, moduleName, isInspector));
        EXPECT_STREQ(moduleName.CString(), row.moduleName);
        EXPECT_TRUE(version.IsCompatible(agent));
        EXPECT_FALSE(isInspector);
        // The same block as binutils sees it.
        std::string dump = RunCommand("readelf -p VersionStringResource " + ShellQuote(Installed(row.path))).output;
        EXPECT_NE(dump.find("ModuleName"), std::string::npos) << dump;
        EXPECT_NE(dump.find(std::string("  ") + row.moduleName + "\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find(cClientVersionText), std::string::npos) << dump;
    }
}

// systemd's own checker accepts the unit without a single remark (it exits
// with 0 even for unknown keys and bad values, so its output must be empty);
// the installed program is the one it checks for.
TEST_F(InstallTree, TheSystemdUnitVerifiesAndRunsTheAgentInTheForeground) {
    std::string unit = ReadWholeFile(Installed("/lib/systemd/system/ZIVClient.service"));
    testsupport::TempDir units;
    std::string checked = std::regex_replace(unit, std::regex("ExecStart=/opt/"), "ExecStart=" + Root() + "/opt/");
    testsupport::WriteWholeFile(units / "ZIVClient.service", checked);
    testsupport::ProcessResult verify =
        RunCommand("systemd-analyze verify --man=no " + ShellQuote(units / "ZIVClient.service") + " 2>&1");
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    EXPECT_EQ(verify.output, "");

    // The settings as systemd reads them (the last assignment of a key wins,
    // Environment lines add up).
    std::map<std::string, std::string> service;
    std::set<std::string> environment;
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == '[' || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "Environment") environment.insert(value);
        service[key] = value;
    }
    EXPECT_EQ(service["Type"], "simple");
    EXPECT_EQ(service["ExecStart"], "/opt/ZIVClient/ZIVClient -noservice");
    EXPECT_EQ(service["KillSignal"], "SIGTERM");
    EXPECT_GT(std::stoi(service["TimeoutStopSec"]), 6) << "the shutdown waits 6 s for the UI";
    EXPECT_EQ(environment.count("LANG=C.UTF-8"), 1u);
    EXPECT_EQ(environment.count("ZIVClientActionMastheadPath=/etc/opt/ZIVClient/actionsite.avtm"), 1u);
    EXPECT_EQ(environment.count("ZIVClientConfigPath=/etc/opt/ZIVClient/ZIVClient.config"), 1u);
}
