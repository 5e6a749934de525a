// The service loop's command step over the real managers: the order of the
// three command sources, and every dispatch outcome with its client-log
// line, the gathers it starts (recorded by the fixture's synchronisation),
// the report it forces and the command it leaves for the end of the pass.
#include "agent/CommandDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/ActionCommandSlot.h"
#include "agent/EvaluationPassEnd.h"
#include "agent/ServiceLoop.h"
#include "uilink/UICommandData.h"
#include "uilink/UIConnect.h"
#include "ServiceLoopFixture.h"

namespace {

using looptest::gSync;

ControlCommand Command(ClientCommandID command, uint32_t argument1 = 0, uint32_t argument2 = 0,
                       uint32_t messageId = 0) {
    return ControlCommand{command, argument1, argument2, messageId};
}

class CommandDispatch : public looptest::ServiceLoopWorld {
protected:
    // A command as the UDP listener hands it to the main thread.
    static void FromListener(const ControlCommand& command) {
        CommandQueue().WriteMessage(std::make_unique<UICommandData>(command));
    }
    AuthenticationHandler auth;
};

TEST_F(CommandDispatch, TakesTheActionSlotThenTheListenerThenThePoll) {
    CommandPollingManager::The().ReadPollBody("x-ziv-command-resendreport: 77 1 2\r\n");
    FromListener(Command(ClientCommand::ForceRefresh, 9, 0, 501));
    SetActionCommand(ClientCommand::Register, 0, 0);
    SetActionCommand(ClientCommand::GatherAction, 12, 0);  // replaces the Register

    EXPECT_EQ(TakeNextCommand(), Command(ClientCommand::GatherAction, 12, 0));
    EXPECT_EQ(TakeNextCommand(), Command(ClientCommand::ForceRefresh, 9, 0, 501));
    EXPECT_EQ(TakeNextCommand(), Command(ClientCommand::ResendReport, 1, 2));
    EXPECT_EQ(TakeNextCommand(), ControlCommand());
}

TEST_F(CommandDispatch, OfTwoActionCommandsOnlyTheSecondIsDispatched) {
    const int child = looptest::InEvaluatingChild([&] {
        SetActionCommand(ClientCommand::Register, 0, 0);
        SetActionCommand(ClientCommand::ForceRefresh, cActionSiteVersion, 0);
        ControlCommand last;
        DispatchCommand(TakeNextCommand(), auth, last);
        DispatchCommand(TakeNextCommand(), auth, last);
        EXPECT_EQ(NewLogLines(),
                  std::vector<std::string>{"ForceRefresh command received.  Version up to date, gather skipped"});
        EXPECT_FALSE(ControlManager::The().GetForceRegister());
    });
    EXPECT_EQ(child, 0);
}

TEST_F(CommandDispatch, EachCommandLogsItsOutcomeAndRemembersWhatThePassNeeds) {
    const int child = looptest::InEvaluatingChild([&] {
        const uint32_t actionUrl = looptest::UrlChecksum(*actionSite);
        const uint32_t otherUrl = looptest::UrlChecksum(*otherSite);
        const uint32_t currentMV = looptest::ManyVersionCRC({5, 1});
        const uint32_t newerMV = looptest::ManyVersionCRC({5, 2});
        const ControlCommand none;
        const ControlCommand earlier = Command(ClientCommand::GatherHash);
        struct Row {
            const char* what;
            ControlCommand command;
            bool allowGather;
            std::vector<std::string> lines;
            // The site whose gather the command starts (a forced pass also
        // gathers the other sites that are due); none when empty.
        std::string gathered;
            ControlCommand remembered;  // what lastCommand holds afterwards (it starts as earlier)
            bool reportForced;
        };
        const Row rows[] = {
            {"GatherAction at the current version", Command(2, cActionSiteVersion), true,
             {"GatherAction command received.  Version up to date, gathering skipped."}, "", earlier, false},
            {"GatherAction at another version", Command(2, 42), true,
             {"GatherAction command received.  Version difference, gathering action site."}, "actionsite",
             Command(2), false},
            {"GatherActionMV naming 5.1 for 5.1.0.0", Command(13, currentMV), true,
             {"GatherActionMV command received.  Version up to date, gathering skipped."}, "", earlier, false},
            {"GatherActionMV at another version", Command(13, newerMV), true,
             {"GatherActionMV command received.  Version difference, gathering action site."}, "actionsite",
             Command(2), false},
            {"ForceRefresh at the current version", Command(4, cActionSiteVersion), true,
             {"ForceRefresh command received.  Version up to date, gather skipped"}, "", Command(4), true},
            {"ForceRefresh at another version", Command(4, 40), true,
             {"ForceRefresh command received.  Version difference, gathering action site."}, "actionsite",
             Command(4), true},
            {"ForceRefreshMV at the current version", Command(14, currentMV), true,
             {"ForceRefreshMV command received.  Version up to date, gather skipped"}, "", Command(4), true},
            {"ForceRefreshMV at another version", Command(14, newerMV), true,
             {"ForceRefreshMV command received.  Version difference, gathering action site."}, "actionsite",
             Command(4), true},
            {"GatherHash of the action site at a new version", Command(9, actionUrl, 42), true,
             {"GatherHash command received.", "Processing action site."}, "actionsite", Command(9), false},
            {"GatherHashMV of the other site at a new version", Command(16, otherUrl, newerMV), true,
             {"GatherHashMV command received.", "Processing kestle site."}, "othersite", Command(9), false},
            {"GatherHash of a site at its version", Command(9, otherUrl, 7), true,
             {"GatherHash command received.", "Already have this version of site."}, "", none, false},
            {"GatherHash of no site", Command(9, actionUrl ^ 1, 42), true,
             {"GatherHash command received.", "No matching site."}, "", none, false},
            {"Register", Command(7), true, {"Register command received"}, "", none, false},
            {"ResendReport", Command(12, 3, 4), true, {"ResendReport command received"}, "", none, false},
            {"GatherAction while registering", Command(2, 42), false,
             {"GatherAction command ignored while registering."}, "", earlier, false},
            {"GatherActionMV while registering", Command(13, newerMV), false,
             {"GatherActionMV command ignored while registering."}, "", earlier, false},
            {"ForceRefresh while registering", Command(4, 40), false,
             {"ForceRefresh command ignored while registering."}, "", earlier, false},
            {"ForceRefreshMV while registering", Command(14, newerMV), false,
             {"ForceRefreshMV command ignored while registering."}, "", earlier, false},
            {"GatherHash while registering", Command(9, actionUrl, 42), false,
             {"GatherHash command ignored while registering."}, "", earlier, false},
            {"GatherHashMV while registering", Command(16, actionUrl, newerMV), false,
             {"GatherHashMV command ignored while registering."}, "", earlier, false},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            ControlManager& control = ControlManager::The();
            control.Registered();  // clears a forced registration too
            if (!row.allowGather) control.ClearAllowGather();
            ReportManager::The().ClearForceReport();
            actionSite->SetRequiredVersion(0, false);
            gSync.sites.clear();
            NewLogLines();

            ControlCommand last = earlier;
            DispatchCommand(row.command, auth, last);
            EXPECT_EQ(NewLogLines(), row.lines);
            if (row.gathered.empty()) {
            EXPECT_TRUE(gSync.sites.empty());
        } else if (const looptest::SyncedSite* synced = gSync.Find(row.gathered)) {
            // The gather asks for the commanded version, by CRC for a multi-version command.
            const bool multiVersion = row.command.command >= 13;
            EXPECT_EQ(synced->requiredVersion, row.command.command == 9 || row.command.command == 16
                                                   ? row.command.argument2
                                                   : row.command.argument1);
            EXPECT_EQ(synced->byCRC, multiVersion);
        } else {
            ADD_FAILURE() << row.gathered << " was not gathered";
        }
        EXPECT_EQ(last, row.remembered);
        EXPECT_EQ(ReportManager::The().ForceReportPending(), row.reportForced);
        const bool registers = row.command.command == 7 || row.command.command == 12;
        EXPECT_EQ(control.GetForceRegister(), registers);
    }
    });
    EXPECT_EQ(child, 0);
}

TEST_F(CommandDispatch, CommandsTheAgentDoesNotActOnDoNothing) {
    for (ClientCommandID id : {0u, 1u, 3u, 5u, 6u, 8u, 10u, 11u, 15u, 17u, 20u, 4000000000u}) {
        SCOPED_TRACE(id);
        ControlCommand last = Command(ClientCommand::GatherAction);
        DispatchCommand(Command(id, cActionSiteVersion + 1, 1), auth, last);
        EXPECT_TRUE(NewLogLines().empty());
        EXPECT_TRUE(gSync.sites.empty());
        EXPECT_EQ(last, Command(ClientCommand::GatherAction));
        EXPECT_FALSE(ReportManager::The().ForceReportPending());
        EXPECT_FALSE(ControlManager::The().GetForceRegister());
    }
}

TEST_F(CommandDispatch, WithoutAnActionSiteForceRefreshStillRestartsAndReports) {
    const int child = looptest::InEvaluatingChild([&] {
        ActionManager::The().SetActionSite(nullptr);
        ControlCommand last;
        DispatchCommand(Command(ClientCommand::ForceRefresh, 40), auth, last);
        DispatchCommand(Command(ClientCommand::GatherAction, 40), auth, last);
        EXPECT_TRUE(NewLogLines().empty());
        EXPECT_TRUE(gSync.sites.empty());
        EXPECT_EQ(last, Command(ClientCommand::ForceRefresh));
        EXPECT_TRUE(ReportManager::The().ForceReportPending());
    });
    EXPECT_EQ(child, 0);
}

// The pass that follows a ForceRefresh sends the full report (SendAll marks
// every file for it); the pass after that one sends only the changes. The
// agent is unregistered here (gathering allowed), so neither report goes
// out and the full-report request stays to be seen.
TEST_F(CommandDispatch, AForceRefreshAtTheCurrentVersionEndsThePassWithTheFullReport) {
    const int child = looptest::InEvaluatingChild([&] {
        ControlManager::The().RunUnregistered(false);
        NewLogLines();
        ServiceLoopState state;
        EvaluationManager::ProcessRefresh();
        (void)EvaluationManager::PendingWork();  // the pass is complete
        ASSERT_TRUE(EvaluationManager::EvaluationComplete());

        DispatchCommand(Command(ClientCommand::ForceRefresh, cActionSiteVersion), state.auth, state.lastCommand);
        EXPECT_EQ(NewLogLines(),
                  std::vector<std::string>{"ForceRefresh command received.  Version up to date, gather skipped"});
        EXPECT_TRUE(gSync.sites.empty());
        EXPECT_FALSE(EvaluationManager::EvaluationComplete()) << "evaluation restarts";
        EXPECT_TRUE(ReportManager::The().ForceReportPending());
        EXPECT_EQ(state.lastCommand, Command(ClientCommand::ForceRefresh));

        testsupport::TempDir logs;
        looptest::TestMeasureLogger measure(logs);
        state.logger = &measure.logger;
        EXPECT_FALSE(ReportManager::The().RefreshPending());
        ASSERT_TRUE(EndEvaluationPass(state));
        EXPECT_TRUE(ReportManager::The().RefreshPending()) << "the full report was asked for";
        EXPECT_EQ(state.lastCommand, ControlCommand());

        ReportManager::The().MutableState() = ReportManager::State();
        ASSERT_TRUE(EndEvaluationPass(state));
        EXPECT_FALSE(ReportManager::The().RefreshPending()) << "a report of changes";
    });
    EXPECT_EQ(child, 0);
}

}  // namespace
