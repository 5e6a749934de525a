// Shell-script actions: the script file the running action writes, the
// child that runs it on the action's thread, and the outcome of a script
// that ran and of one that could not be started.
#include "actions/lifecycle/ActiveAction.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ActiveActionFixture.h"
#include "actions/items/ActionStateBlock.h"

namespace activeaction {
namespace {

class ActiveActionThreadTest : public ActiveActionFixture {
protected:
    // Steps until the action has finished; false after 20 s.
    static bool RunToEnd(ActiveAction& action) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        TimeInterval budget = TimeInterval::Seconds(1);
        while (!action.Finished()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            action.DoWork(budget);
            if (action.GetState() == ActiveAction::Waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Starts the shell script and checks its file: "__ziv<n>" in the data
    // folder, owner-only and executable.
    std::string StartAndCheckFile(ActiveAction& action) {
        TimeInterval budget;
        action.DoWork(budget);
        EXPECT_EQ(action.GetState(), ActiveAction::Waiting);
        EXPECT_EQ(action.Line(), 1);
        EXPECT_EQ(Block(5).currentLine, 1);
        const std::filesystem::path file(action.ScriptFile().FullPathName());
        EXPECT_EQ(file.parent_path(), std::filesystem::path(StoragePath::GetDataLocation().FullPathName()));
        const std::string name = file.filename().string();
        EXPECT_EQ(name.rfind("__ziv", 0), 0u) << file;
        EXPECT_GT(name.size(), 5u) << "a counter follows";
        EXPECT_EQ(name.find_first_not_of("0123456789", 5), std::string::npos) << file;
        struct stat status {};
        EXPECT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        return testsupport::ReadWholeFile(file.string());
    }
};

TEST_F(ActiveActionThreadTest, AShellScriptRunsAsAChildAndCompletes) {
    const std::string marker = m_dir / "marker";
    // Three lines ending in CR LF, a lone CR and LF.
    auto action = NewAction("#!/bin/sh\r\necho ran > " + marker + "\rexit 3\n", ActiveAction::ShType());
    EXPECT_EQ(StartAndCheckFile(*action), "#!/bin/sh\necho ran > " + marker + "\nexit 3\n");
    EXPECT_EQ(action->LineCount(), 4);
    ASSERT_TRUE(RunToEnd(*action));
    EXPECT_EQ(testsupport::ReadWholeFile(marker), "ran\n");
    // Its exit status plays no part.
    EXPECT_FALSE(action->Aborted());
    EXPECT_EQ(action->GetState(), ActiveAction::Ended);
    EXPECT_EQ(action->Line(), 5);
    EXPECT_EQ(Block(5).currentLine, 5);

    const std::string file = action->ScriptFile().FullPathName();
    action.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(ActionStateBlock::IsStateSet(Block(5)));
    EXPECT_EQ(Block(5).stopLine, 5);
}

TEST_F(ActiveActionThreadTest, AnEmptyShellScriptMakesAnEmptyFileOfOneLine) {
    auto action = NewAction("", ActiveAction::OctetStreamType());
    EXPECT_EQ(StartAndCheckFile(*action), "");
    EXPECT_EQ(action->LineCount(), 1);
    ASSERT_TRUE(RunToEnd(*action));
}

TEST_F(ActiveActionThreadTest, AShellScriptThatCannotStartFailsTheAction) {
    // No "#!" line: the kernel does not run it, and nothing hands it to a shell.
    const std::string marker = m_dir / "marker";
    const std::string events = m_dir / "events.txt";
    testsupport::EMsgOverride eventMessages{100, events};
    auto action = NewAction("echo ran > " + marker + "\n", ActiveAction::ShType());
    StartAndCheckFile(*action);
    ASSERT_TRUE(RunToEnd(*action));
    EXPECT_TRUE(action->Aborted());
    EXPECT_EQ(action->GetState(), ActiveAction::Ended);
    // The line reached is the start, not past the script's end.
    EXPECT_EQ(action->Line(), 1);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The launcher told the parent why; the thread logged it.
    EXPECT_NE(testsupport::ReadWholeFile(events).find("wait for script command failure: execv() returned."),
              std::string::npos);
    action.reset();
    EXPECT_EQ(Block(5).stopLine, 1);
}

TEST_F(ActiveActionThreadTest, AnActionScriptWaitsForTheThreadOfItsCommand) {
    const std::string marker = m_dir / "waited";
    auto action =
        NewAction("wait /bin/sh -c \"echo w > " + marker + "\"\n// after\n", ActiveAction::ActionScriptType());
    TimeInterval budget;
    action->DoWork(budget);
    ASSERT_EQ(action->GetState(), ActiveAction::Waiting);
    EXPECT_EQ(action->Line(), 1);
    ASSERT_TRUE(RunToEnd(*action));
    EXPECT_FALSE(action->Aborted());
    EXPECT_EQ(action->Line(), 3);
    EXPECT_EQ(testsupport::ReadWholeFile(marker), "w\n");
}

TEST_F(ActiveActionThreadTest, AnActionLetGoWhileItsScriptRunsLeavesNothingBehind) {
    auto action = NewAction("#!/bin/sh\nexit 0\n", ActiveAction::ShType());
    StartAndCheckFile(*action);
    const std::string file = action->ScriptFile().FullPathName();
    action.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace activeaction
