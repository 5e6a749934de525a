// Running action-script lines: the dispatch, the log lines, the command
// context around relevance substitution, the action control commands and
// the checks of the download commands (the fetch itself, on its thread, is
// tested in DownloadCommandThreadTest).
// The action's items are real content-index records (one with an id above
// 2^32); conditions and arguments are substituted by the recording build of
// our engine, whose world file the tests change, and whose record shows
// which expressions reached it. The test context answers the setting
// "origin" with the origin item id at the moment the engine asks.
#include "actions/script/ActionShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/BuildActionMirrorDownloadList.h"
#include "actions/script/ThreadCommandState.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/TestConfigFile.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/RestartPending.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "support/ContentIndexMerge.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/HttpTestPeers.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr uint64_t cActionItem = 123;
// Above 2^32: its low half alone (705032827) names another number.
constexpr uint64_t cWideItem = 5000000123ull;
constexpr uint64_t cOuterOrigin = 7;

std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

const std::string cContent = "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" + Action(cActionItem) +
                             "--TOP\r\n" + Action(cWideItem) + "--TOP--\r\n";

// Answers "origin" with the origin item id when the engine asks.
class OriginContext : public testsupport::EngineTestContext {
public:
    bool GetValue(const char* name, char* out, uint32_t size) override {
        if (std::strcmp(name, "origin") != 0) return EngineTestContext::GetValue(name, out, size);
        const std::string value = std::to_string(OriginKestleID::m_originKestleID);
        if (value.size() >= size) return false;
        std::memcpy(out, value.c_str(), value.size() + 1);
        return true;
    }
    // With foreign set, an evaluation step throws what no evaluation layer
    // catches, noting the origin id the engine saw.
    void ThrowInterruptingEvent() override {
        if (!foreign) return EngineTestContext::ThrowInterruptingEvent();
        originSeen = OriginKestleID::m_originKestleID;
        throw ForeignInterruption{};
    }

    struct ForeignInterruption {};
    bool foreign = false;
    uint64_t originSeen = 0;
};

int64_t FixedBoot() { return 1700000000; }

class ActionShellCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording build: every call the agent makes is written to the record.
        static bool bound = false;
        if (!bound) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            bound = true;
        }
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        AdviceListReceiver::context = &m_context;

        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        testsupport::WriteWholeFile(m_dir / "a.zkm", cContent);
        m_file = std::make_unique<MessageFile>(&m_site, FileLocation((m_dir / "a.zkm").c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() != 0) m_at[Index()[i].Id()] = i;
        ASSERT_EQ(m_at.size(), 2u);
        ThreadCommandState::The().pausedLogged = false;
        OriginKestleID::m_originKestleID = cOuterOrigin;
    }
    void TearDown() override {
        OriginKestleID::m_originKestleID = 0;
        OptionsManager::The().SetActionLockController(nullptr);
        unsetenv("ZIV_ENGINE_RECORD");
        AdviceListReceiver::context = nullptr;
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }

    std::unique_ptr<ActionShellCommand> Command(uint64_t origin = cActionItem) {
        return std::make_unique<ActionShellCommand>(42, m_at.at(origin), &m_site, origin, m_configuration,
                                                    m_parameters, m_downloads);
    }

    // Reads the one line into the command and runs it.
    bool RunLine(ActionShellCommand& command, const std::string& line) {
        m_line = line;
        ConstData script(m_line);
        EXPECT_TRUE(command.GetCommand(script));
        return Execute(command);
    }
    bool Execute(ActionShellCommand& command) {
        ConstData rest;
        ActionShellCommand::ExecuteContext context{m_thread,        m_paused, m_seconds, m_force,
                                                   m_parsed,        rest,     m_lines};
        return command.Execute(context);
    }

    // Runs a whole script as the running action does; the number of the
    // line that ended it (0 when every line ran).
    uint32_t RunScript(ActionShellCommand& command, const std::string& text) {
        m_line = text;
        ConstData script(m_line);
        while (command.GetCommand(script)) {
            bool download = false;
            if (command.ProcessBlockControl(script, m_lines, download)) continue;
            if (!Execute(command)) return command.GetLineNumber();
        }
        return 0;
    }

    // The expressions the engine was given since the last call.
    std::string TakeRecord() {
        std::string record;
        if (std::filesystem::exists(m_record)) record = testsupport::ReadWholeFile(m_record);
        std::filesystem::remove(m_record);
        return record;
    }

    bool StoredFlag(uint64_t id, uint16_t flag) {
        NotationReference notation(Index()[m_at.at(id)]);
        return (notation->ActionState().flagWord & flag) != 0;
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    std::string m_record = m_dir / "engine.log";
    OriginContext m_context;
    Site m_site{"S", "http://relay.example/s"};
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;

    DownloadConfiguration m_configuration;
    ActionParameterTable m_parameters;
    DownloadList m_downloads;
    std::string m_line;
    PortableThread* m_thread = nullptr;
    bool m_paused = false;
    uint32_t m_seconds = 77;
    bool m_force = true;
    bool m_parsed = false;
    uint32_t m_lines = 0;
};

using testsupport::ClientLogEntries;
using testsupport::ClientLogHas;

TEST_F(ActionShellCommandTest, ConditionsAndParametersAreAnsweredByTheEngine) {
    const std::string script =
        "parameter \"paint\"=\"{world \"paint\"}\"\n"
        "if {world \"mode\" = \"full\"}\n"
        "  continue if {world \"go\"}\n"
        "elseif {world \"mode\" = \"patch\"}\n"
        "  parameter \"patched\"=\"{world \"paint\"}\"\n"
        "endif\n";
    m_context.SetWorld({{"paint", "blue"}, {"mode", "full"}, {"go", " TRUE "}});
    {
        auto command = Command();
        EXPECT_EQ(RunScript(*command, script), 0u);
    }
    const std::string full = TakeRecord();
    EXPECT_NE(full.find("world \\\"paint\\\""), std::string::npos) << full;
    EXPECT_NE(full.find("world \\\"mode\\\" = \\\"full\\\""), std::string::npos) << full;
    EXPECT_NE(full.find("world \\\"go\\\""), std::string::npos) << full;
    // The if branch ran: the elseif condition never reached the engine.
    EXPECT_EQ(full.find("\\\"patch\\\""), std::string::npos) << full;
    EXPECT_TRUE(ClientLogHas("Command succeeded parameter \"paint\"=\"blue\" (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command succeeded (evaluated true) continue if  TRUE  (kestle 123)"));

    // Another world: the elseif branch runs, and its parameter is substituted.
    m_context.SetWorld({{"paint", "red"}, {"mode", "patch"}, {"go", "yes"}});
    ActionParameterTable fresh;
    m_parameters = fresh;
    {
        auto command = Command();
        EXPECT_EQ(RunScript(*command, script), 0u);
    }
    const std::string patch = TakeRecord();
    EXPECT_NE(patch.find("\\\"patch\\\""), std::string::npos) << patch;
    EXPECT_EQ(patch.find("world \\\"go\\\""), std::string::npos) << patch;
    ASSERT_EQ(m_parameters.GetCount(), 2u);
    EXPECT_EQ(MakeString(m_parameters.GetEntry(0).AsConstData()), "paint=red");
    EXPECT_EQ(MakeString(m_parameters.GetEntry(1).AsConstData()), "patched=red");

    // A condition that does not substitute is a syntax error of its line.
    auto command = Command();
    try {
        RunScript(*command, "// first\nif {world \"missing\"}\nendif\n");
        FAIL() << "no SubstitutionError";
    } catch (const SubstitutionError& error) {
        EXPECT_EQ(error.LineNumber(), 2u);
    }
}

TEST_F(ActionShellCommandTest, ContinueIfEndsTheActionUnlessTrue) {
    m_context.SetWorld({{"go", " TRUE "}, {"stop", "yes"}});
    auto command = Command();
    EXPECT_EQ(RunScript(*command, "continue if {world \"go\"}\ncontinue if {world \"stop\"}\n// never\n"), 2u);
    EXPECT_TRUE(ClientLogHas("Command succeeded (evaluated true) continue if  TRUE  (kestle 123)"));
    // The action ends here, and the log calls the command a success.
    EXPECT_TRUE(ClientLogHas("Command succeeded (evaluated false) continue if yes (kestle 123)"));
    EXPECT_EQ(RunScript(*command, "continue if {world \"nothing\"}\n"), 3u);
    EXPECT_TRUE(ClientLogHas("Command failed (Relevance substitution failed) continue if {world \"nothing\"} "
                             "(kestle 123)"));
}

TEST_F(ActionShellCommandTest, PauseWhileHoldsTheActionAndLogsPausedOnce) {
    m_context.SetWorld({{"hold", "true"}});
    auto command = Command();
    ASSERT_TRUE(RunLine(*command, "pause while {world \"hold\"}"));
    EXPECT_TRUE(m_paused);
    // The running action calls it again for the same line.
    EXPECT_TRUE(Execute(*command));
    EXPECT_TRUE(Execute(*command));
    m_context.SetWorld({{"hold", " False"}});
    EXPECT_TRUE(Execute(*command));
    EXPECT_FALSE(m_paused);
    const std::vector<std::string> expected = {
        "Paused pause while true (kestle 123)",
        "Not paused pause while  False (kestle 123)",
    };
    std::vector<std::string> lines;
    for (const std::string& entry : ClientLogEntries())
        if (entry.find("pause while") != std::string::npos) lines.push_back(entry);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];

    // Neither true nor false: the action fails without a line.
    m_context.SetWorld({{"hold", "1"}});
    const size_t before = ClientLogEntries().size();
    EXPECT_FALSE(Execute(*command));
    EXPECT_EQ(ClientLogEntries().size(), before);
}

TEST_F(ActionShellCommandTest, LogLinesNameTheKeywordTheTextAndTheItem) {
    auto command = Command();
    m_line = "copy a b\nDOWNLOAD AS x.bin http://h/x\n";
    ConstData script(m_line);
    ASSERT_TRUE(command->GetCommand(script));
    command->LogEchoSuccess(command->GetArgument());
    command->LogEchoFailure("Copy failed", command->GetArgument());
    command->LogEchoSuccess("", command->GetArgument());
    EXPECT_EQ(MakeString(command->Echo().AsConstData()), "copy a b");
    ASSERT_TRUE(command->GetCommand(script));
    command->LogEchoSuccess(command->GetArgument());
    const std::vector<std::string> expected = {
        "Command succeeded copy a b (kestle 123)",
        "Command failed (Copy failed) copy a b (kestle 123)",
        "Command succeeded copy a b (kestle 123)",
        "Command succeeded download as x.bin http://h/x (kestle 123)",
    };
    std::vector<std::string> entries = ClientLogEntries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_NE(entries[i].find(expected[i]), std::string::npos) << entries[i];
    }
    // No command read yet: no keyword, no line, an empty echo.
    auto fresh = Command();
    fresh->LogEchoSuccess(ConstData("text"));
    EXPECT_EQ(ClientLogEntries().size(), expected.size());
    EXPECT_TRUE(fresh->Echo().IsEmpty());
}

TEST_F(ActionShellCommandTest, UnsupportedCommandsFailWithoutALine) {
    const char* const lines[] = {
        "regset \"[HKEY]\" \"a\"=1", "script x", "rundetached x", "action uses wow64 redirection true",
        "setting \"a\"=\"b\" on \"not a date\" for client",
    };
    auto command = Command();
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(RunLine(*command, line));
    }
    EXPECT_TRUE(ClientLogEntries().empty());
    // A comment succeeds without a line; so does a schedule change of the site.
    EXPECT_TRUE(RunLine(*command, "// anything"));
    EXPECT_TRUE(RunLine(*command, "site gather schedule manual"));
    EXPECT_EQ(m_site.Schedule().option, 2u);
    EXPECT_TRUE(RunLine(*command, "site gather schedule disable"));
    EXPECT_EQ(m_site.Schedule().option, 3u);
    EXPECT_TRUE(ClientLogEntries().empty());
}

TEST_F(ActionShellCommandTest, KestleDeleteAndRestoreMoveTheOriginItemOnce) {
    auto inTrash = [this](uint64_t id) {
        NotationReference notation(Index()[m_at.at(id)]);
        return (notation->Flags() & Notation::cInTrash) != 0;
    };
    auto command = Command(cWideItem);
    EXPECT_TRUE(RunLine(*command, "kestle delete"));
    EXPECT_TRUE(inTrash(cWideItem));
    EXPECT_TRUE(Index()[m_at.at(cWideItem)].Has(Notation::cInTrash));
    EXPECT_FALSE(inTrash(cActionItem));
    // Already in the trash: it succeeds and leaves the item as it is.
    Instant trashed;
    {
        NotationReference notation(Index()[m_at.at(cWideItem)]);
        trashed = notation->DateFalse();
    }
    EXPECT_TRUE(RunLine(*command, "kestle delete now"));
    EXPECT_TRUE(ClientLogHas("Command succeeded kestle delete now (kestle " + std::to_string(cWideItem) + ")"));
    {
        NotationReference notation(Index()[m_at.at(cWideItem)]);
        EXPECT_EQ(notation->DateFalse(), trashed);
    }
    EXPECT_TRUE(RunLine(*command, "kestle restore"));
    EXPECT_FALSE(inTrash(cWideItem));
    EXPECT_TRUE(RunLine(*command, "kestle restore"));
    EXPECT_FALSE(inTrash(cWideItem));

    // The whole 64-bit origin id names the item: its low half names none.
    ActionShellCommand cut(42, m_at.at(cWideItem), &m_site, cWideItem & 0xFFFFFFFFull, m_configuration, m_parameters,
                           m_downloads);
    EXPECT_FALSE(RunLine(cut, "kestle delete"));
    EXPECT_TRUE(ClientLogHas("Command failed (Kestle not found) kestle delete "));
    EXPECT_FALSE(inTrash(cWideItem));
}

TEST_F(ActionShellCommandTest, CreatingAndDestroyingTheCommandEmptiesTheModuleStage) {
    const std::string stage = StoragePath::GetModuleStageLocation().FullPathName();
    auto stageFile = [&] {
        std::filesystem::create_directories(stage + "/inner");
        testsupport::WriteWholeFile(stage + "/inner/module.so", "staged");
    };
    stageFile();
    auto command = Command();
    EXPECT_FALSE(std::filesystem::exists(stage + "/inner/module.so"));
    stageFile();
    command.reset();
    EXPECT_FALSE(std::filesystem::exists(stage + "/inner/module.so"));
    // Without a stage directory nothing happens.
    EXPECT_NO_THROW(Command().reset());
}

TEST_F(ActionShellCommandTest, SubstitutionSeesTheWholeOriginIdAndTheContextIsRestored) {
    const SiteMap* outerSite = SiteMapHolder::CurrentSite();
    Index().SetCurrentItemIndex(1);
    Index().SetEvaluationContext(true);
    ScopeExit outerContext([] {
        Index().SetCurrentItemIndex(AdviceList::cNoItem);
        Index().SetEvaluationContext(false);
    });
    auto wide = Command(cWideItem);
    ASSERT_TRUE(RunLine(*wide, "parameter \"origin\"=\"{setting \"origin\"}\""));
    ASSERT_EQ(m_parameters.GetCount(), 1u);
    EXPECT_EQ(MakeString(m_parameters.GetEntry(0).AsConstData()), "origin=5000000123");
    EXPECT_TRUE(RunLine(*wide, "continue if {setting \"origin\" = \"5000000123\"}"));
    EXPECT_TRUE(ClientLogHas("parameter \"origin\"=\"5000000123\" (kestle 5000000123)"));
    EXPECT_EQ(OriginKestleID::m_originKestleID, cOuterOrigin);
    EXPECT_EQ(Index().CurrentItemIndex(), 1u);

    // What the engine throws through the substitution passes on, and the
    // origin id and the evaluation context are put back on the way.
    m_context.tooSoon = false;
    m_context.foreign = true;
    EXPECT_THROW(RunLine(*wide, "continue if {world \"go\"}"), OriginContext::ForeignInterruption);
    m_context.foreign = false;
    m_context.tooSoon = true;
    EXPECT_EQ(m_context.originSeen, cWideItem);
    EXPECT_EQ(OriginKestleID::m_originKestleID, cOuterOrigin);
    EXPECT_EQ(Index().CurrentItemIndex(), 1u);
    EXPECT_TRUE(Index().EvaluationContext());
    EXPECT_EQ(SiteMapHolder::CurrentSite(), outerSite);
}

TEST_F(ActionShellCommandTest, RestartAndShutdownSetThePostActionValues) {
    struct Row {
        const char* line;
        bool parsed;
        uint32_t seconds;
        bool force;
    } rows[] = {
        {"restart 30", false, 30, true},
        {"restart", false, 77, false},
        {"restart 99999999999", false, 2147483647u, true},
        {"restart abc", false, 0, true},
        {"shutdown \"45\" later", false, 45, true},
        {"shutdown 10", true, 77, true},
        {"restart 30", true, 77, true},
    };
    auto command = Command();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line) + (row.parsed ? " parsed" : ""));
        m_seconds = 77;
        m_force = true;
        m_parsed = row.parsed;
        EXPECT_TRUE(RunLine(*command, row.line));
        EXPECT_EQ(m_seconds, row.seconds);
        EXPECT_EQ(m_force, row.force);
    }
    EXPECT_TRUE(ClientLogEntries().empty());
}

TEST_F(ActionShellCommandTest, LockCommandsNeedTheConsoleControllerAndDates) {
    const char* const lockLines[] = {"action lock until \"Mon, 01 Jun 2026 10:00:00 +0000\" \"now\"",
                                     "action lock indefinite \"Mon, 01 Jun 2026 10:00:00 +0000\"",
                                     "action unlock \"Mon, 01 Jun 2026 10:00:00 +0000\""};
    auto command = Command();
    for (const char* controller : {"client", "nobody"}) {
        OptionsManager::The().SetActionLockController(controller);
        for (const char* line : lockLines) {
            SCOPED_TRACE(std::string(controller) + ": " + line);
            EXPECT_FALSE(RunLine(*command, line));
            EXPECT_TRUE(ClientLogHas("Command failed (Lock controller is not console) " + std::string(line)));
        }
    }
    EXPECT_FALSE(m_config.StoredValue("__LockState"));

    OptionsManager::The().SetActionLockController("console");
    struct Row {
        const char* line;
        bool result;
        const char* logged;
        const char* stored;  // the lock state afterwards, null for none
    } rows[] = {
        {"action lock until \"Mon, 01 Jun 2026 10:00:00 +0000\"", false,
         "Command failed (Missing expiration or effective dates) action lock until \"Mon, 01 Jun 2026", nullptr},
        {"action unlock", false, "Command failed (Failed setting action lock) action unlock ", nullptr},
        {"action unlock \"never\"", false, "Command failed (Failed setting action lock) action unlock \"never\"",
         nullptr},
        {"action lock until \"soon\" \"Mon, 01 Jun 2026 09:00:00 +0000\"", false,
         "Command failed (Error parsing or writing to registry) action lock until \"soon\"", nullptr},
        {"action lock until \"Tue, 02 Jun 2026 10:00:00 +0000\" \"Mon, 01 Jun 2026 09:00:00 +0000\"", true,
         "Command succeeded action lock until \"Tue, 02 Jun 2026 10:00:00 +0000\" \"Mon", "Tue, 02 Jun 2026 10:00:00 +0000"},
        {"action lock indefinite \"Mon, 01 Jun 2026 10:00:00 +0000\"", true,
         "Command succeeded action lock indefinite \"Mon, 01 Jun 2026 10:00:00 +0000\"", "true"},
        {"action unlock \"Mon, 01 Jun 2026 11:00:00 +0000\"", true,
         "Command succeeded action unlock \"Mon, 01 Jun 2026 11:00:00 +0000\"", "false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(RunLine(*command, row.line), row.result);
        EXPECT_TRUE(ClientLogHas(row.logged));
        const auto stored = m_config.StoredValue("__LockState");
        if (row.stored) {
            EXPECT_EQ(stored, std::optional<std::string>(row.stored));
        } else {
            EXPECT_FALSE(stored);
        }
    }
    // The lock reads back as the options manager understands it.
    Instant expiry;
    ASSERT_TRUE(OptionsManager::The().GetActionLockExpireDate(expiry));
    EXPECT_EQ(expiry, OptionsManager::cActionLockOff);
}

TEST_F(ActionShellCommandTest, RestartRequirementsMarkTheItemAndTheRecord) {
    UnixPlatform::BootTimeSourceOverride boot(&FixedBoot);
    auto command = Command();
    ASSERT_FALSE(UnixPlatform::IsAnyRestartPending());
    EXPECT_TRUE(RunLine(*command, "action may require restart"));
    EXPECT_TRUE(ClientLogHas("Command succeeded (No pending restart) action may require restart  (kestle 123)"));
    EXPECT_FALSE(StoredFlag(cActionItem, ActionStateFlags::cRequiresRestart));
    EXPECT_FALSE(UnixPlatform::IsAnyRestartPending());

    EXPECT_TRUE(RunLine(*command, "action requires restart \"patch\""));
    EXPECT_TRUE(ClientLogHas("Command succeeded action requires restart \"patch\" (kestle 123)"));
    EXPECT_TRUE(StoredFlag(cActionItem, ActionStateFlags::cRequiresRestart));
    EXPECT_FALSE(StoredFlag(cWideItem, ActionStateFlags::cRequiresRestart));
    EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());

    // Now a restart is pending: the next action that may require one marks its item.
    auto wide = Command(cWideItem);
    EXPECT_TRUE(RunLine(*wide, "action may require restart"));
    EXPECT_TRUE(StoredFlag(cWideItem, ActionStateFlags::cRequiresRestart));
    EXPECT_TRUE(ClientLogHas("Command succeeded action may require restart  (kestle 5000000123)"));

    EXPECT_TRUE(RunLine(*command, "action requires login whatever"));
    EXPECT_TRUE(RunLine(*command, "action parameter query x"));
    EXPECT_TRUE(ClientLogHas("Command succeeded action requires login whatever (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command succeeded action parameter query x (kestle 123)"));
}

TEST_F(ActionShellCommandTest, ParameterAddsTheSubstitutedDefinitionOnce) {
    m_context.SetWorld({{"paint", "blue"}});
    auto command = Command();
    EXPECT_TRUE(RunLine(*command, "parameter \"paint\"=\"{world \"paint\"}\""));
    EXPECT_FALSE(RunLine(*command, "parameter \"paint\"=\"again\""));
    EXPECT_TRUE(ClientLogHas("Command failed (parameter add failed) parameter \"paint\"=\"again\" (kestle 123)"));
    ASSERT_EQ(m_parameters.GetCount(), 1u);
    EXPECT_EQ(MakeString(m_parameters.GetEntry(0).AsConstData()), "paint=blue");
}

struct QueuedCommand {
    ClientCommandID command;
    uint32_t argument1;
    uint32_t argument2;
};
std::vector<QueuedCommand> gQueued;
void Queue(ClientCommandID command, uint32_t argument1, uint32_t argument2) {
    gQueued.push_back({command, argument1, argument2});
}
bool gClockAnswer = false;
int gClockCalls = 0;
bool SetClock() {
    ++gClockCalls;
    return gClockAnswer;
}

TEST_F(ActionShellCommandTest, NotifyClientQueuesAForceRefreshOfTheActionSite) {
    HookOverride<ActionCommandHooks> hooks;
    hooks.Hooks().SetActionCommand = &Queue;
    ActionManagerOverride manager;
    Site actionSite{"actionsite", "http://relay.example/actionsite", true};
    actionSite.SetVersionInfo(4242, {});
    gQueued.clear();
    auto command = Command();

    EXPECT_FALSE(RunLine(*command, "notify client forcerefresh"));
    EXPECT_TRUE(ClientLogHas("Command failed (No action site.) notify client forcerefresh (kestle 123)"));
    ActionManager::The().SetActionSite(&actionSite);
    EXPECT_TRUE(RunLine(*command, "notify client  forcerefresh "));
    EXPECT_TRUE(ClientLogHas("Command succeeded notify client forcerefresh (kestle 123)"));
    ASSERT_EQ(gQueued.size(), 1u);
    EXPECT_EQ(gQueued[0].command, ClientCommand::ForceRefresh);
    EXPECT_EQ(gQueued[0].argument1, 4242u);
    EXPECT_EQ(gQueued[0].argument2, 0u);

    EXPECT_FALSE(RunLine(*command, "notify client Refresh"));
    EXPECT_TRUE(ClientLogHas("Command failed (Invalid notify client command.) notify client Refresh (kestle 123)"));
    ControlManager::The().RunUnregistered(true);
    const bool notified = RunLine(*command, "notify client ForceRefresh");
    ControlManager::The().Registered();
    EXPECT_FALSE(notified);
    EXPECT_TRUE(ClientLogHas("Command failed (Not registered.) notify client ForceRefresh (kestle 123)"));
    EXPECT_EQ(gQueued.size(), 1u);
}

TEST_F(ActionShellCommandTest, SetClockAnswersWhatTheClockHookAnswers) {
    auto command = Command();
    // Without agent start-up the clock is never set.
    EXPECT_FALSE(RunLine(*command, "set clock"));
    HookOverride<ActionCommandHooks> hooks;
    hooks.Hooks().SyncToServerTime = &SetClock;
    gClockCalls = 0;
    for (bool answer : {true, false}) {
        gClockAnswer = answer;
        EXPECT_EQ(RunLine(*command, "set clock"), answer);
    }
    EXPECT_EQ(gClockCalls, 2);
    EXPECT_TRUE(ClientLogEntries().empty());
}

// ---- download commands -----------------------------------------------------------

class DownloadCommandTest : public ActionShellCommandTest {
protected:
    std::unique_ptr<ActionShellCommand> SiteCommand() {
        auto command = Command();
        command->SetSiteFolderPath(&m_siteFolder);
        return command;
    }
    // A list of one entry for the line about to run, required or not.
    void MarkOne(bool required) {
        m_downloads.Reset();
        m_downloads.Add(ConstData("http://h/x"), ConstData("size:null"), ConstData("sha1:null"), ConstData(""),
                        required);
    }
    // Runs a whole script as the running action does, the download ordinal
    // advancing after every download line, run or skipped; the line numbers
    // that failed.
    std::vector<uint32_t> RunWithDownloads(ActionShellCommand& command, const std::string& text) {
        std::vector<uint32_t> failed;
        m_line = text;
        ConstData script(m_line);
        while (command.GetCommand(script)) {
            bool download = false;
            const bool skipped = command.ProcessBlockControl(script, m_lines, download);
            if (!skipped && !Execute(command)) failed.push_back(command.GetLineNumber());
            if (download) command.SetDownloadOrdinal(command.GetDownloadOrdinal() + 1);
        }
        return failed;
    }
    std::string DownloadFolder() const {
        return StoragePath::SiteDownloadLocation(StoragePath::SiteAdviceLocation("S")).FullPathName();
    }

    Stringy m_siteFolder{StoragePath::SiteAdviceLocation("S").FullPathName()};
};

TEST_F(DownloadCommandTest, CollectedFilesAreCheckedWithoutAConnection) {
    testsupport::HttpTestServer server;
    const std::string first = server.URL("/dir/setup.bin");
    const std::string second = server.URL("/other");
    const std::string script = "download open " + first +
                               "\n"
                               "if {world \"branch\"}\n"
                               "  Download As other.bin " + second +
                               "\n"
                               "endif\n"
                               "prefetch p.bin sha1:0a size:3 " + second + "\n";
    // The pre-pass met the branch while it was false: its file was never collected.
    m_context.SetWorld({{"branch", "false"}});
    BuildActionMirrorDownloadList(m_downloads, ConstData(script), &m_parameters);
    ASSERT_EQ(m_downloads.GetCount(), 3u);
    std::filesystem::create_directories(DownloadFolder());
    testsupport::WriteWholeFile(DownloadFolder() + "/setup.bin", "12345");

    m_context.SetWorld({{"branch", "true"}});
    auto command = SiteCommand();
    EXPECT_EQ(RunWithDownloads(*command, script), std::vector<uint32_t>{3});
    EXPECT_EQ(m_thread, nullptr);
    EXPECT_TRUE(server.Log().empty());
    EXPECT_TRUE(ClientLogHas("Command succeeded (Using download manager collected file) download open " + first +
                             " (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command failed (File was not marked for prefetch in download pre-pass '" + second +
                             "') download as other.bin " + second + " (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command succeeded (Prefetch download manager collected file) prefetch p.bin sha1:0a "
                             "size:3 " + second + " (kestle 123)"));
    // The collected file of the first line is the one the state names.
    const ThreadCommandState& state = ThreadCommandState::The();
    EXPECT_EQ(std::string(state.downloadTarget.FullPathName()), DownloadFolder() + "/setup.bin");
    EXPECT_EQ(state.downloadedLength, 5u);
    EXPECT_TRUE(state.downloadStatus.GetSuccess());
}

TEST_F(DownloadCommandTest, BadLinesFailWithTheirDetailAndFetchNothing) {
    struct Row {
        std::string line;
        bool marked;  // the pre-pass listed the line's file as required
        std::string detail;
    } rows[] = {
        {"download as \"\" http://h/x", true, "No name for download"},
        {"download now as ", true, "No name for download"},
        {"download save", true, "No URL to download"},
        {"download now open save ", true, "No URL to download"},
        {"download as x.bin", true, "No URL to download"},
        {"download now as x.bin \"\"", true, "No URL to download"},
        {"download http://h/x", false, "File was not marked for prefetch in download pre-pass 'http://h/x'"},
        {"prefetch a.bin sha1:0a size:3 http://h/a", false,
         "File was not marked for prefetch in download pre-pass 'http://h/a'"},
        {"download FILE:/etc/passwd", true, "Can't download local file 'FILE:/etc/passwd'"},
        {"download \"FiLe:/etc/passwd\"", true, "Can't download local file 'FiLe:/etc/passwd'"},
        {"download now as x.bin {world \"scheme\"}:/etc/passwd", true, "Can't download local file 'File:/etc/passwd'"},
        {"prefetch a.bin sha1:0a size:3 \"file:/x\"", true, "Can't download local file 'file:/x'"},
        {"prefetch a.bin sha1:0a size:3", true, "Missing <name> sha1:<value> size:<value> <url> for prefetch"},
        {"prefetch a.bin \"\" size:3 http://h/a", true, "Missing <name> sha1:<value> size:<value> <url> for prefetch"},
        {"download now as ../victim http://h/x", true, "Download name is invalid."},
        {"download as ../victim http://h/x", true, "Download name is invalid."},
        {"download now http://h/..", true, "Download name is invalid."},
        {"download http://h/dir/", true, "Download name is invalid."},
        {"download as .profile http://h/x", true, "Download name is invalid."},
        {"prefetch ../victim sha1:0a size:3 http://h/a", true, "Download name is invalid."},
        {"download now as x.bin {world \"nothing\"}", true, "Relevance substitution failed"},
    };
    m_context.SetWorld({{"scheme", "File"}});
    // What a target outside the download folder would replace.
    const std::string victim = std::string(m_siteFolder.CString()) + "/victim";
    std::filesystem::create_directories(m_siteFolder.CString());
    testsupport::WriteWholeFile(victim, "keep");
    auto command = SiteCommand();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        MarkOne(row.marked);
        EXPECT_FALSE(RunLine(*command, row.line));
        EXPECT_EQ(m_thread, nullptr);
        const std::vector<std::string> entries = ClientLogEntries();
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find("Command failed (" + row.detail + ") " + row.line + " (kestle 123)"),
                  std::string::npos)
            << entries.back();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder()));
}

TEST_F(DownloadCommandTest, LinesShowTheKeywordAndHideURLCredentials) {
    auto command = SiteCommand();
    MarkOne(true);
    EXPECT_TRUE(RunLine(*command, "DOWNLOAD AS a.bin http://user:secret@h/a"));
    MarkOne(false);
    EXPECT_FALSE(RunLine(*command, "Download http://user:secret@h/b"));
    MarkOne(true);
    EXPECT_FALSE(RunLine(*command, "download now as ../c http://user:secret@h/c"));
    EXPECT_TRUE(ClientLogHas("Command succeeded (Using download manager collected file) download as a.bin "
                             "http://***@h/a (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command failed (File was not marked for prefetch in download pre-pass "
                             "'http://***@h/b') download http://***@h/b (kestle 123)"));
    EXPECT_TRUE(ClientLogHas("Command failed (Download name is invalid.) download now as ../c http://***@h/c"));
    for (const std::string& entry : ClientLogEntries()) EXPECT_EQ(entry.find("secret"), std::string::npos) << entry;
}

}  // namespace
