#include "runtime/processes/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/files/FileWriteLock.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;

// A child process that runs until its pipe is closed; it reports over the
// other pipe whether fn succeeded ('y' or 'n') first.
class Holder {
public:
    template <typename Fn>
    explicit Holder(Fn fn) {
        int report[2];
        int hold[2];
        EXPECT_EQ(pipe(report), 0);
        EXPECT_EQ(pipe(hold), 0);
        fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(report[0]);
            close(hold[1]);
            char answer = fn() ? 'y' : 'n';
            if (write(report[1], &answer, 1) != 1) _exit(2);
            char byte;
            while (read(hold[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(report[1]);
        close(hold[0]);
        m_hold = hold[1];
        if (read(report[0], &m_answer, 1) != 1) m_answer = '?';
        close(report[0]);
    }
    ~Holder() { End(); }
    char Answer() const { return m_answer; }
    // The holder ends: its locks go with it.
    void End() {
        if (m_pid <= 0) return;
        close(m_hold);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_hold = -1;
    char m_answer = '?';
};

// IsOnlyInstance in a child of its own, standard error into a file.
struct Attempt {
    bool only;
    std::string errors;
};

Attempt AttemptInChild(const TempDir& dir) {
    std::string errors = dir / "stderr";
    int code = testsupport::RunInChild([&errors]() -> int {
        int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
        return IsOnlyInstance() ? 1 : 0;
    });
    EXPECT_TRUE(code == 0 || code == 1) << code;
    return {code == 1, ReadWholeFile(errors)};
}

class SingleInstance : public testing::Test {
protected:
    void TearDown() override { ReleaseOnlyInstance(); }
    TempDir storage;
    TempDir scratch;
    testsupport::StoragePathOverride storagePath{storage.Path()};
    // At the defaults, for the tests that shorten it.
    testsupport::ReaderWaitOverride readerWait{FileWriteLock::cDefaultReaderPollMilliseconds,
                                               FileWriteLock::cDefaultReaderWaitLimitMilliseconds};
};

TEST_F(SingleInstance, TheLocationIsInTheStorageRoot) {
    EXPECT_EQ(std::string(MakeZIVClientRunningLocation().FullPathName()), storage / ".ZIVClientRunning");
    StoragePath::Reset();
    EXPECT_THROW(MakeZIVClientRunningLocation(), UnsetStorageLocation);
    EXPECT_THROW(IsOnlyInstance(), UnsetStorageLocation);
}

TEST_F(SingleInstance, ASecondAgentIsRefusedUntilTheFirstEnds) {
    Holder first([] { return IsOnlyInstance(); });
    ASSERT_EQ(first.Answer(), 'y');

    Attempt second = AttemptInChild(scratch);
    EXPECT_FALSE(second.only);
    EXPECT_EQ(second.errors, "ZIVClient is already running.\n");

    first.End();
    Attempt third = AttemptInChild(scratch);
    EXPECT_TRUE(third.only);
    EXPECT_EQ(third.errors, "");
}

TEST_F(SingleInstance, ReleasingLetsTheNextOneIn) {
    Holder first([] { return IsOnlyInstance() && ReleaseOnlyInstance(); });
    ASSERT_EQ(first.Answer(), 'y');
    EXPECT_TRUE(AttemptInChild(scratch).only) << "released although the first process still runs";

    ASSERT_TRUE(IsOnlyInstance());
    EXPECT_TRUE(IsOnlyInstance()) << "the holder itself asking again";
    EXPECT_FALSE(AttemptInChild(scratch).only);
    EXPECT_TRUE(ReleaseOnlyInstance());
    EXPECT_TRUE(ReleaseOnlyInstance()) << "a second release does nothing";
    EXPECT_TRUE(AttemptInChild(scratch).only);
}

// Agents started at the same moment: the test and the take are two steps,
// but the take is one attempt that does not wait, so whoever loses it between
// the two steps is refused too. Exactly one of them runs.
TEST_F(SingleInstance, AgentsStartingTogetherLetExactlyOneIn) {
    constexpr int cAgents = 8;
    constexpr int cRounds = 5;
    for (int round = 0; round < cRounds; ++round) {
        SCOPED_TRACE(round);
        int go[2];
        int report[2];
        int hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(hold), 0);
        fflush(nullptr);
        std::vector<pid_t> agents;
        for (int i = 0; i < cAgents; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                close(report[0]);
                close(hold[1]);
                int quiet = open("/dev/null", O_WRONLY);
                dup2(quiet, 2);
                char byte;
                // All start when the parent closes the go pipe.
                while (read(go[0], &byte, 1) > 0) {
                }
                char answer = IsOnlyInstance() ? 'y' : 'n';
                if (write(report[1], &answer, 1) != 1) _exit(2);
                // Keep whatever was taken until every agent has answered.
                while (read(hold[0], &byte, 1) > 0) {
                }
                _exit(0);
            }
            agents.push_back(pid);
        }
        close(go[0]);
        close(report[1]);
        close(hold[0]);
        close(go[1]);
        std::string answers;
        char answer;
        while (answers.size() < cAgents && read(report[0], &answer, 1) == 1) answers += answer;
        close(hold[1]);
        close(report[0]);
        for (pid_t pid : agents) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        ASSERT_EQ(answers.size(), static_cast<size_t>(cAgents));
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'y'), 1) << answers;
    }
}

TEST_F(SingleInstance, ALockThatCannotBeTakenIsReported) {
    // A reader elsewhere that never lets go: taking the lock gives up.
    FileWriteLock::SetReaderWait(5, 50);
    std::string readSide = storage / ".ZIVClientRunning.read";
    Holder reader([&readSide] {
        int fd = open(readSide.c_str(), O_RDWR | O_CREAT, 0666);
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        return fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
    });
    ASSERT_EQ(reader.Answer(), 'y');
    Attempt attempt = AttemptInChild(scratch);
    EXPECT_FALSE(attempt.only);
    EXPECT_EQ(attempt.errors, "Unable to acquire ZIVClientRunning lock.\n");
}

}  // namespace
