// The module commands and archive now run as action-script lines: staging
// deletions and new modules, the commit that checks, unloads, changes the
// inspector directory and loads again, the names that would leave the stage
// or the inspector directory, and the archive manager's answer through the
// command hooks. The inspectors are the test libraries with version blocks
// (tests/evaluation/modules); module files around them are written by
// Python's email, base64 and zlib packages (oracles/module_file.py).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ActionShellCommand.h"
#include "evaluation/loading/InspectorLibraryList.h"
#include "evaluation/loading/InspectorLoader.h"
#include "runtime/TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ClientLogEntries.h"
#include "support/HexText.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ClientLogEntries;
using testsupport::ClientLogHas;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

const std::string cModules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";

std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(directory)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListedInspectors() {
    std::vector<std::string> names;
    const InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = InspectorLibraryList::cFirstInspectorIndex; i < list.Count(); ++i)
        names.emplace_back(list.Get(i).name.CString());
    std::sort(names.begin(), names.end());
    return names;
}

// What the loaded library of that name answers (0 when none is loaded).
int Answer(const std::string& name) {
    const InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = InspectorLibraryList::cFirstInspectorIndex; i < list.Count(); ++i) {
        if (name != list.Get(i).name.CString()) continue;
        auto answer = reinterpret_cast<int (*)()>(dlsym(list.Get(i).handle, "ziv_test_module_answer"));
        return answer ? answer() : -1;
    }
    return 0;
}

// The process-wide module list as a test found it (another suite's engine
// may be in it), emptied for the test and put back afterwards.
class ModuleListOverride {
public:
    ModuleListOverride() {
        InspectorLibraryList& list = InspectorLibraryList::The();
        for (uint32_t i = 0; i < list.Count(); ++i) m_saved.push_back(list.Get(i));
        list.TruncateTo(0);
    }
    ~ModuleListOverride() {
        UnloadInspectors();
        InspectorLibraryList& list = InspectorLibraryList::The();
        list.TruncateTo(0);
        for (const InspectorLibrary& library : m_saved) list.Append(library.handle, library.name, library.location);
    }
    ModuleListOverride(const ModuleListOverride&) = delete;
    ModuleListOverride& operator=(const ModuleListOverride&) = delete;

private:
    std::vector<InspectorLibrary> m_saved;
};

class ModuleCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::SetExecutableLocation(FileLocation("/opt/ZIVClient/ZIVClient"));
        StoragePath::SetLibLocation(FileLocation((m_dir / "lib").c_str()));
        std::filesystem::create_directories(m_inspectors);
        std::filesystem::create_directories(m_dir / "storage");
        std::filesystem::create_directories(StoragePath::GetDataLocation().FullPathName());
        std::filesystem::create_directories(m_siteTemp.CString());
        std::filesystem::create_directories(m_downloads);
        AddApplicationToModuleList();
        InspectorLibraryList::The().Append(nullptr, "libEngine.so", FileLocation((m_dir / "libEngine.so").c_str()));
    }

    // A test library put into the inspector directory, under another name when given.
    void Install(const std::string& library, const std::string& as = "") {
        std::filesystem::copy_file(cModules + library, m_inspectors + "/" + (as.empty() ? library : as));
    }
    void LoadInstalled() {
        WinVersion version(7, 1, 8, 13);
        ASSERT_TRUE(LoadInspectors(version));
    }
    // A module file holding the test library under its module name, at
    // the download folder's name; its path.
    std::string ModuleFile(const std::string& library) {
        const testsupport::ProcessResult made = testsupport::RunPython(
            "oracles/module_file.py", {testsupport::Hex(library), "base64", "76"}, ReadWholeFile(cModules + library));
        EXPECT_EQ(made.exitCode, 0);
        const std::string path = m_downloads + "/" + library;
        WriteWholeFile(path, made.output);
        return path;
    }

    std::unique_ptr<ActionShellCommand> Command() {
        auto command = std::make_unique<ActionShellCommand>(42, 0, &m_site, 0, m_configuration, m_parameters,
                                                            m_downloadList);
        command->SetSiteTempPath(&m_siteTemp);
        return command;
    }
    bool RunLine(ActionShellCommand& command, const std::string& line) {
        m_line = line;
        ConstData script(m_line);
        EXPECT_TRUE(command.GetCommand(script));
        ConstData rest;
        ActionShellCommand::ExecuteContext context{m_thread, m_paused, m_seconds, m_force, false, rest, m_lines};
        return command.Execute(context);
    }
    // The log entries written since the call before.
    std::vector<std::string> NewEntries() {
        std::vector<std::string> entries = ClientLogEntries();
        std::vector<std::string> fresh(entries.begin() + static_cast<long>(std::min(m_seen, entries.size())),
                                       entries.end());
        m_seen = entries.size();
        return fresh;
    }
    std::string Stage() const { return StoragePath::GetModuleStageLocation().FullPathName(); }

    testsupport::TempDir m_dir;
    ModuleListOverride m_moduleList;
    testsupport::StoragePathOverride m_storage{m_dir / "storage"};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    std::string m_inspectors = m_dir / "lib/Inspectors";
    std::string m_downloads = m_dir / "site/__Download";
    Stringy m_siteTemp{(m_dir / "site/Tmp").c_str()};
    Site m_site{"S", "http://relay.example/s"};
    DownloadConfiguration m_configuration;
    ActionParameterTable m_parameters;
    DownloadList m_downloadList;
    std::string m_line;
    size_t m_seen = 0;
    PortableThread* m_thread = nullptr;
    bool m_paused = false;
    uint32_t m_seconds = 0;
    bool m_force = false;
    uint32_t m_lines = 0;
};

TEST_F(ModuleCommandsTest, DeleteAndAddReplaceInstalledModulesAtTheCommit) {
    // An incompatible library sits under the good module's name; the second one goes.
    Install("libOldInspector.so", "libGoodInspector.so");
    Install("libSecondInspector.so");
    LoadInstalled();
    ASSERT_EQ(ListedInspectors(), std::vector<std::string>{"libSecondInspector.so"});
    const std::string good = ModuleFile("libGoodInspector.so");
    const std::string dup = ModuleFile("libDupInspector.so");
    auto command = Command();

    // An installed name needs its deletion staged first.
    EXPECT_FALSE(RunLine(*command, "module add " + good));
    EXPECT_EQ(NewEntries(), std::vector<std::string>{"Command failed (Stage file should already exist) module add " +
                                                     good + " (kestle 0)"});
    EXPECT_EQ(Entries(Stage()), std::vector<std::string>{});

    for (const char* line : {"module delete \"libGoodInspector.so\"", "module delete libSecondInspector.so",
                                    "module delete absent.so"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(RunLine(*command, line));
    }
    EXPECT_TRUE(RunLine(*command, "module add " + good));
    EXPECT_TRUE(RunLine(*command, "module add \"" + dup + "\""));
    EXPECT_EQ(Entries(Stage()), (std::vector<std::string>{"__delabsent.so", "__dellibGoodInspector.so",
                                                          "__dellibSecondInspector.so", "libDupInspector.so",
                                                          "libGoodInspector.so"}));
    EXPECT_EQ(ReadWholeFile(Stage() + "/libGoodInspector.so"), ReadWholeFile(cModules + "libGoodInspector.so"));
    EXPECT_EQ(ReadWholeFile(Stage() + "/__dellibGoodInspector.so"), "");
    // Nothing installed changed yet.
    EXPECT_EQ(ListedInspectors(), std::vector<std::string>{"libSecondInspector.so"});
    EXPECT_EQ(Entries(m_inspectors), (std::vector<std::string>{"libGoodInspector.so", "libSecondInspector.so"}));
    // The temporary file of the staging is gone from the notation directory.
    EXPECT_EQ(Entries(m_siteTemp.CString()), std::vector<std::string>{});

    NewEntries();
    EXPECT_TRUE(RunLine(*command, "module commit"));
    EXPECT_EQ(NewEntries(), (std::vector<std::string>{
                                "module commit  (kestle 0)",
                                "  deleted module absent.so",
                                "  deleted module libGoodInspector.so",
                                "  deleted module libSecondInspector.so",
                                "  added module libDupInspector.so",
                                "  added module libGoodInspector.so",
                                "Command succeeded module commit  (kestle 0)",
                            }));
    EXPECT_EQ(Entries(m_inspectors), (std::vector<std::string>{"libDupInspector.so", "libGoodInspector.so"}));
    EXPECT_EQ(ReadWholeFile(m_inspectors + "/libGoodInspector.so"), ReadWholeFile(cModules + "libGoodInspector.so"));
    EXPECT_EQ(ListedInspectors(), (std::vector<std::string>{"libDupInspector.so", "libGoodInspector.so"}));
    EXPECT_EQ(Answer("libGoodInspector.so"), 1);
    EXPECT_EQ(Answer("libDupInspector.so"), 4);
    // The stage stays until the command object goes.
    EXPECT_EQ(Entries(Stage()).size(), 5u);
    command.reset();
    EXPECT_FALSE(PathExists(Stage()));
}

TEST_F(ModuleCommandsTest, AnIncompatibleStagedModuleFailsTheCommitBeforeAnythingIsUnloaded) {
    const struct {
        const char* library;
        const char* named;  // what the failure line names
    } rows[] = {
        {"libOldInspector.so", "libOldInspector.so"},    // compatible with another version
        {"libNotInspector.so", "libNotInspector.so"},    // no inspector
        {"libNoVersionBlock.so", "libNoVersionBlock.so"},  // no block: the file's name
    };
    Install("libGoodInspector.so");
    LoadInstalled();
    const void* handle = InspectorLibraryList::The().Get(InspectorLibraryList::cFirstInspectorIndex).handle;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        auto command = Command();
        const std::string file = ModuleFile(row.library);
        ASSERT_TRUE(RunLine(*command, "module delete libGoodInspector.so"));
        ASSERT_TRUE(RunLine(*command, "module add " + file));
        NewEntries();
        EXPECT_FALSE(RunLine(*command, "module commit"));
        EXPECT_EQ(NewEntries(), std::vector<std::string>{std::string("Command failed (Incompatible module '") +
                                                         row.named + "') module commit  (kestle 0)"});
        EXPECT_EQ(Entries(m_inspectors), std::vector<std::string>{"libGoodInspector.so"});
        ASSERT_EQ(ListedInspectors(), std::vector<std::string>{"libGoodInspector.so"});
        EXPECT_EQ(InspectorLibraryList::The().Get(InspectorLibraryList::cFirstInspectorIndex).handle, handle);
    }
}

TEST_F(ModuleCommandsTest, AnEmptyStageReloadsTheInspectors) {
    // Loaded before, unloaded and loaded again by the commit.
    Install("libGoodInspector.so");
    Install("libSecondInspector.so");
    LoadInstalled();
    auto command = Command();
    EXPECT_TRUE(RunLine(*command, "module commit"));
    EXPECT_EQ(NewEntries(), (std::vector<std::string>{"module commit  (kestle 0)",
                                                      "Command succeeded module commit  (kestle 0)"}));
    EXPECT_EQ(ListedInspectors(), (std::vector<std::string>{"libGoodInspector.so", "libSecondInspector.so"}));
    EXPECT_EQ(Answer("libSecondInspector.so"), 2);
}

TEST_F(ModuleCommandsTest, TheLoadDecidesTheCommitUnlessNoInspectorIsLeft) {
    const struct {
        std::vector<std::string> installed;
        bool succeeds;
    } rows[] = {
        {{}, true},                                           // nothing left to load is no failure
        {{"libOldInspector.so"}, false},                      // what is there does not load
        {{"libOldInspector.so", "libGoodInspector.so"}, true},  // one loads: the load succeeded
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.installed.size());
        UnloadInspectors();
        std::filesystem::remove_all(m_inspectors);
        std::filesystem::create_directories(m_inspectors);
        for (const std::string& library : row.installed) Install(library);
        auto command = Command();
        EXPECT_EQ(RunLine(*command, "module commit"), row.succeeds);
        EXPECT_EQ(NewEntries().back(), std::string(row.succeeds ? "Command succeeded" : "Command failed "
                                                                                       "(Inspector load failed)") +
                                           " module commit  (kestle 0)");
    }
    // Deleting the last inspector leaves none loaded, and succeeds.
    auto command = Command();
    ASSERT_EQ(ListedInspectors(), std::vector<std::string>{"libGoodInspector.so"});
    std::filesystem::remove(m_inspectors + "/libOldInspector.so");
    ASSERT_TRUE(RunLine(*command, "module delete libGoodInspector.so"));
    EXPECT_TRUE(RunLine(*command, "module commit"));
    EXPECT_EQ(ListedInspectors(), std::vector<std::string>{});
    EXPECT_EQ(Entries(m_inspectors), std::vector<std::string>{});
}

TEST_F(ModuleCommandsTest, FilesThatCannotChangeAreLoggedAndSkipped) {
    Install("libGoodInspector.so");
    LoadInstalled();
    // A directory with something in it stands where a module would be.
    std::filesystem::create_directories(m_inspectors + "/libDupInspector.so/inside");
    const std::string dup = ModuleFile("libDupInspector.so");
    const std::string second = ModuleFile("libSecondInspector.so");
    auto command = Command();
    ASSERT_TRUE(RunLine(*command, "module delete libDupInspector.so"));
    ASSERT_TRUE(RunLine(*command, "module add " + dup));
    ASSERT_TRUE(RunLine(*command, "module add " + second));
    NewEntries();
    EXPECT_TRUE(RunLine(*command, "module commit"));
    EXPECT_EQ(NewEntries(), (std::vector<std::string>{
                                "module commit  (kestle 0)",
                                "  failed to deleted module libDupInspector.so",
                                "  failed to add module libDupInspector.so",
                                "  added module libSecondInspector.so",
                                "Command succeeded module commit  (kestle 0)",
                            }));
    EXPECT_EQ(ListedInspectors(), (std::vector<std::string>{"libGoodInspector.so", "libSecondInspector.so"}));
    EXPECT_TRUE(PathExists(m_inspectors + "/libDupInspector.so/inside"));
}

TEST_F(ModuleCommandsTest, ALaterActionDoesNotSeeAnEarlierStage) {
    Install("libGoodInspector.so");
    LoadInstalled();
    const std::string dup = ModuleFile("libDupInspector.so");
    {
        auto earlier = Command();
        ASSERT_TRUE(RunLine(*earlier, "module delete libGoodInspector.so"));
        ASSERT_TRUE(RunLine(*earlier, "module add " + dup));
    }
    // Left behind without the destructor's clean-up: the constructor empties it too.
    std::filesystem::create_directories(Stage());
    WriteWholeFile(Stage() + "/__dellibGoodInspector.so", "");
    auto later = Command();
    NewEntries();
    EXPECT_TRUE(RunLine(*later, "module commit"));
    EXPECT_EQ(NewEntries(), (std::vector<std::string>{"module commit  (kestle 0)",
                                                      "Command succeeded module commit  (kestle 0)"}));
    EXPECT_EQ(Entries(m_inspectors), std::vector<std::string>{"libGoodInspector.so"});
    EXPECT_EQ(ListedInspectors(), std::vector<std::string>{"libGoodInspector.so"});
}

TEST_F(ModuleCommandsTest, NamesThatAreNotOnePathComponentAreRefused) {
    Install("libGoodInspector.so");
    LoadInstalled();
    WriteWholeFile(m_dir / "lib/keep", "kept");
    auto command = Command();
    const std::string deletes[] = {"..", ".", "\"\"", "sub/lib.so", "../Inspectors", "/etc/passwd", "lib/"};
    for (const std::string& name : deletes) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RunLine(*command, "module delete " + name));
        EXPECT_EQ(NewEntries(), std::vector<std::string>{"Command failed (Module name is invalid.) module delete " +
                                                         name + " (kestle 0)"});
    }
    EXPECT_FALSE(RunLine(*command, "module delete"));
    EXPECT_TRUE(ClientLogHas("Command failed (Module name is invalid.) module delete  (kestle 0)"));
    // An add whose path ends in no plain name.
    std::filesystem::create_directories(m_downloads + "/dir");
    for (const std::string& path : {m_downloads + "/dir/..", m_downloads + "/.", m_downloads + "/"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(RunLine(*command, "module add " + path));
        EXPECT_TRUE(ClientLogHas("Command failed (Module name is invalid.) module add " + path + " (kestle 0)"));
    }
    EXPECT_FALSE(PathExists(Stage()));

    // Markers that name no module, whoever put them in the stage, touch
    // nothing: not the inspector directory, not the library root.
    std::filesystem::create_directories(Stage());
    for (const char* marker : {"__del", "__del..", "__DEL."}) WriteWholeFile(Stage() + "/" + marker, "");
    std::filesystem::remove(m_inspectors + "/libGoodInspector.so");
    NewEntries();
    EXPECT_TRUE(RunLine(*command, "module commit"));
    std::vector<std::string> lines = NewEntries();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "module commit  (kestle 0)");
    EXPECT_EQ(lines.back(), "Command succeeded module commit  (kestle 0)");
    std::vector<std::string> skipped(lines.begin() + 1, lines.end() - 1);
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"  failed to deleted module ", "  failed to deleted module .",
                                                 "  failed to deleted module .."}));
    EXPECT_TRUE(std::filesystem::is_directory(m_inspectors));
    EXPECT_EQ(ReadWholeFile(m_dir / "lib/keep"), "kept");
}

TEST_F(ModuleCommandsTest, AddAndDeleteFailuresNameTheirCause) {
    auto command = Command();
    WriteWholeFile(m_downloads + "/notamodule.so", "plain bytes");
    const struct {
        std::string line;
        std::string entry;
    } rows[] = {
        {"module add", "Command failed (no file name specified) module add  (kestle 0)"},
        {"module add " + m_downloads + "/missing.so",
         "Command failed (New module not found) module add " + m_downloads + "/missing.so (kestle 0)"},
        {"module add " + m_downloads + "/notamodule.so",
         "Command failed (Failed creating stage file) module add " + m_downloads + "/notamodule.so (kestle 0)"},
        {"module add {name", "Command failed (Relevance substitution failed) module add {name (kestle 0)"},
        {"module delete {name", "Command failed (Relevance substitution failed) module delete {name (kestle 0)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_FALSE(RunLine(*command, row.line));
        EXPECT_EQ(NewEntries(), std::vector<std::string>{row.entry});
    }
    // A stage directory that cannot be made.
    std::filesystem::create_directories(Stage());
    std::filesystem::create_directories(Stage() + "/__delx.so");
    WriteWholeFile(Stage() + "/__delx.so/inside", "");
    EXPECT_FALSE(RunLine(*command, "module delete x.so"));
    EXPECT_EQ(NewEntries(),
              std::vector<std::string>{"Command failed (Failed writing to stage file) module delete x.so (kestle 0)"});
}

// ---- archive now -----------------------------------------------------------------

std::vector<uint64_t> gArchiveIds;
std::string gArchiveAnswer;
std::string RecordArchive(uint64_t computerId) {
    gArchiveIds.push_back(computerId);
    return gArchiveAnswer;
}

TEST_F(ModuleCommandsTest, ArchiveNowAnswersWhatTheArchiveManagerAnswers) {
    auto command = Command();
    // Without agent start-up there is no archive manager to ask.
    EXPECT_FALSE(RunLine(*command, "archive now"));
    EXPECT_EQ(NewEntries(),
              std::vector<std::string>{"Command failed (Archive manager not available) archive now  (kestle 0)"});

    HookOverride<ActionCommandHooks> hooks;
    hooks.Hooks().ArchiveNow = &RecordArchive;
    gArchiveIds.clear();
    OptionsManager::The().SetComputerId(5000000123ull);
    gArchiveAnswer = "";
    EXPECT_TRUE(RunLine(*command, "archive now ignored"));
    gArchiveAnswer = "Unable to archive now because ArchiveManager not in Manual Operating Mode";
    EXPECT_FALSE(RunLine(*command, "archive now"));
    EXPECT_EQ(NewEntries(), (std::vector<std::string>{
                                "Command succeeded archive now ignored (kestle 0)",
                                "Command failed (Unable to archive now because ArchiveManager not in Manual "
                                "Operating Mode) archive now  (kestle 0)",
                            }));
    EXPECT_EQ(gArchiveIds, (std::vector<uint64_t>{5000000123ull, 5000000123ull}));
}

}  // namespace
