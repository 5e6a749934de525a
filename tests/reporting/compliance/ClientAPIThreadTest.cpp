// The compliance thread and the requester: passes of the thread driven one
// by one (answers, the main thread's reports, the stale complete answer a
// new request must not get), the start-up clean-up against a Python holder
// of the lock file, the requester's waits and results with a counting
// clock, and a whole exchange with the Python requester running as an
// unprivileged user against the running thread.
#include "reporting/compliance/ClientAPIThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceIO.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/compliance/ClientComplianceLock.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/PeerProcess.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

class ClientAPIThreadTest : public ::testing::Test {
protected:
    ClientAPIThreadTest() {
        ::chmod(m_dir.Path().c_str(), 0755);
        ::mkdir(RequestDir().c_str(), 01777);
        ::chmod(RequestDir().c_str(), 01777);
        ::mkdir(ResponseDir().c_str(), 0755);
    }
    std::string RequestDir() const { return m_dir / "RequestDir"; }
    std::string ResponseDir() const { return m_dir / "ResponseDir"; }
    // Writes the request and runs one pass; the answer read back.
    ClientComplianceResponse Ask(ClientAPIThread& thread, const ClientComplianceRequest& request) {
        ClientComplianceRequestIOWrite(request);
        EXPECT_TRUE(thread.RunPass());
        EXPECT_FALSE(ClientComplianceRequestExists());
        return ClientComplianceResponseIORead();
    }
    static ClientComplianceRequest Open() { return CreateComplianceRequestOpen("http://site/", "doc.xml", 0); }

    TempDir m_dir;
    ClientComplianceLocationsOverride m_locations{RequestDir().c_str(), ResponseDir().c_str()};
};

TEST_F(ClientAPIThreadTest, PassesAnswerFromWhatTheMainThreadReported) {
    ClientAPIThread thread;
    EXPECT_FALSE(thread.RunPass());
    ClientComplianceResponse answer = Ask(thread, CreateComplianceRequestProgress());
    EXPECT_EQ(answer.m_progressState, 3u);
    EXPECT_EQ(answer.m_progressPercent, 0u);

    answer = Ask(thread, Open());
    EXPECT_EQ(answer.m_type, cComplianceTypeOpen);
    thread.SetProgressPercent(40);  // before the main thread took it: ignored
    ClientComplianceRequest taken;
    ASSERT_TRUE(thread.GetNewRequest(taken));
    EXPECT_FALSE(thread.GetNewRequest(taken));
    EXPECT_EQ(std::string(taken.DOC.AsChar()), "doc.xml");
    EXPECT_EQ(Ask(thread, CreateComplianceRequestProgress()).m_progressPercent, 0u);
    thread.SetProgressPercent(66);
    answer = Ask(thread, CreateComplianceRequestProgress());
    EXPECT_EQ(answer.m_progressState, 3u);
    EXPECT_EQ(answer.m_progressPercent, 66u);

    ClientComplianceResponse complete(cComplianceTypeProgress);
    complete.m_progressState = ClientComplianceResponse::cStateComplete;
    complete.Add("d", "1", "", "");
    thread.SetCompleteResponse(complete);
    answer = Ask(thread, CreateComplianceRequestProgress());
    EXPECT_EQ(answer.m_progressState, 1u);
    ASSERT_EQ(answer.GetComplianceCount(), 1u);
    // Delivered once; afterwards in progress at 0.
    answer = Ask(thread, CreateComplianceRequestProgress());
    EXPECT_EQ(answer.m_progressState, 3u);
    EXPECT_EQ(answer.GetComplianceCount(), 0u);

    ASSERT_EQ(Ask(thread, Open()).m_type, cComplianceTypeOpen);
    ASSERT_TRUE(thread.GetNewRequest(taken));
    thread.SetError(-13);
    answer = Ask(thread, CreateComplianceRequestProgress());
    EXPECT_EQ(answer.m_progressState, 2u);
    EXPECT_EQ(answer.m_progressError, -13);
}

// A pass whose answer cannot be written ends, and the event messages name
// the cause instead of the requester timing out on no trace at all.
TEST_F(ClientAPIThreadTest, APassThatFailsLeavesItsCauseInTheEventMessages) {
    const std::string events = m_dir / "events.txt";
    testsupport::EMsgOverride eventMessages{300, events};
    ClientAPIThread thread;
    ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
    {
        FileSystemCallsOverride seam;
        seam.Calls().Rename = [](const char*, const char*) {
            errno = EIO;
            return -1;
        };
        EXPECT_TRUE(thread.RunPass());
    }
    const std::string text = PathExists(events) ? testsupport::ReadWholeFile(events) : std::string();
    const size_t line = text.find("Client API pass failed");
    ASSERT_NE(line, std::string::npos) << text;
    const std::string rest = text.substr(line, text.find('\n', line) - line);
    EXPECT_EQ(rest.find("unknown exception"), std::string::npos) << rest;
    EXPECT_NE(rest.find("Client API pass failed ("), std::string::npos) << rest;
}

// A lock file that cannot be opened is "not held"; a shortage of memory says
// nothing about the lock and passes out instead of reading as that answer.
TEST_F(ClientAPIThreadTest, OnlyALockFileThatCannotBeOpenedReadsAsNotHeld) {
    FileSystemCallsOverride seam;
    seam.Calls().Open = [](const char*, int, mode_t) -> int {
        errno = EACCES;
        return -1;
    };
    seam.Calls().OpenAt = [](int, const char*, int, mode_t) -> int {
        errno = EACCES;
        return -1;
    };
    ClientComplianceLock refused;
    EXPECT_FALSE(refused.Lock());
    EXPECT_FALSE(refused.IsHeld());
    seam.Calls().Open = [](const char*, int, mode_t) -> int { throw std::bad_alloc(); };
    seam.Calls().OpenAt = [](int, const char*, int, mode_t) -> int { throw std::bad_alloc(); };
    ClientComplianceLock starved;
    EXPECT_THROW(starved.Lock(), std::bad_alloc);
    EXPECT_FALSE(starved.IsHeld());
}

TEST_F(ClientAPIThreadTest, ANewRequestNeverGetsTheOldOnesCompleteAnswer) {
    for (ClientComplianceRequest next : {Open(), CreateComplianceRequestClose()}) {
        SCOPED_TRACE(next.type);
        ClientAPIThread thread;
        Ask(thread, Open());
        ClientComplianceRequest taken;
        ASSERT_TRUE(thread.GetNewRequest(taken));
        ClientComplianceResponse complete(cComplianceTypeProgress);
        complete.m_progressState = ClientComplianceResponse::cStateComplete;
        complete.Add("old", "1", "", "");
        thread.SetCompleteResponse(complete);
        EXPECT_EQ(Ask(thread, next).m_type, next.type);
        // Reports about the replaced request are ignored until it is taken.
        thread.SetCompleteResponse(complete);
        const ClientComplianceResponse answer = Ask(thread, CreateComplianceRequestProgress());
        EXPECT_EQ(answer.m_progressState, 3u);
        EXPECT_EQ(answer.GetComplianceCount(), 0u);
    }
}

TEST_F(ClientAPIThreadTest, StartUpCleanUpWaitsForTheLockHolder) {
    const std::string lockFile = RequestDir() + "/lockfile";
    ClientComplianceRequestIOWrite(CreateComplianceRequestClose());
    ClientComplianceResponseIOWrite(ClientComplianceResponse(cComplianceTypeOpen));
    {
        testsupport::PeerProcess holder(
            {ZIV_PYTHON, std::string(ZIV_TEST_SOURCE_DIR) + "/reporting/compliance/compliance_peer.py", "hold-lock",
             lockFile},
            true);
        ASSERT_EQ(holder.FirstLine(), "locked");
        ClientAPIThread::CleanUpAtStart();
        EXPECT_TRUE(ClientComplianceRequestExists());
        // The request is read in the first pass.
        ClientAPIThread thread;
        EXPECT_TRUE(thread.RunPass());
        EXPECT_EQ(ClientComplianceResponseIORead().m_type, cComplianceTypeClose);
        ClientComplianceRequest taken;
        EXPECT_TRUE(thread.GetNewRequest(taken));
    }
    ClientComplianceRequestIOWrite(CreateComplianceRequestClose());
    ClientAPIThread::CleanUpAtStart();
    EXPECT_FALSE(ClientComplianceRequestExists());
    EXPECT_FALSE(PathExists(ResponseDir() + "/response.xml"));
}

TEST_F(ClientAPIThreadTest, RequesterResultsWithACountingClock) {
    std::vector<uint32_t> waits;
    ClientComplianceResponse response;
    // No agent: the request stays.
    EXPECT_EQ(ClientComplianceIO(Open(), response, [&](uint32_t ms) { waits.push_back(ms); }), -3);
    EXPECT_EQ(waits, (std::vector<uint32_t>{1000, 2000, 4000, 3000}));
    EXPECT_EQ(response.m_type, cComplianceTypeOpen);

    // An agent that takes the request and never answers readably.
    waits.clear();
    EXPECT_EQ(ClientComplianceIO(Open(), response,
                                 [&](uint32_t ms) {
                                     waits.push_back(ms);
                                     ClientComplianceRequestIORelease();
                                     testsupport::WriteWholeFile(ResponseDir() + "/response.xml", "<cut");
                                 }),
              -7);
    EXPECT_EQ(waits.size(), 4u);

    // An agent that answers in the second wait.
    int calls = 0;
    ClientAPIThread thread;
    EXPECT_EQ(ClientComplianceIO(Open(), response,
                                 [&](uint32_t) {
                                     if (++calls == 2) thread.RunPass();
                                 }),
              0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(response.m_type, cComplianceTypeOpen);

    ClientComplianceLocationsOverride missing((m_dir / "none").c_str(), ResponseDir().c_str());
    EXPECT_EQ(ClientComplianceIO(Open(), response, [](uint32_t) {}), -17);
}

TEST_F(ClientAPIThreadTest, UnprivilegedPythonRequesterTalksToTheRunningThread) {
    ClientAPIThread thread;
    ASSERT_TRUE(thread.Start());
    // The system's interpreter: the test's own may live where "nobody"
    // cannot reach it; the peer needs only the standard library.
    const std::string requester = "setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 " +
                                  ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) +
                                             "/reporting/compliance/compliance_peer.py") +
                                  " request " + ShellQuote(RequestDir()) + " " + ShellQuote(ResponseDir()) + " ";
    auto result = RunCommand(requester + "Open http://site/ doc.xml 0");
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "0\t2\t0\t0\tOpen\n");
    ClientComplianceRequest taken;
    ASSERT_TRUE(thread.GetNewRequest(taken));
    EXPECT_EQ(std::string(taken.URL.AsChar()), "http://site/");
    thread.SetProgressPercent(33);
    result = RunCommand(requester + "Progress - - 0");
    EXPECT_EQ(result.output, "0\t3\t0\t33\tProgress\n");
    ClientComplianceResponse complete(cComplianceTypeProgress);
    complete.m_progressState = ClientComplianceResponse::cStateComplete;
    complete.Add("d", "a&<b>", "", "c");
    thread.SetCompleteResponse(complete);
    result = RunCommand(requester + "Progress - - 0");
    EXPECT_EQ(result.output, "0\t1\t0\t0\tProgress\nitem\td\ta&<b>\t\tc\n");
    thread.Stop();
}

// Polls condition for up to ten seconds.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// With the real clock the running thread looks again only when the request
// directory changes: no pass while nothing is written, and a request written
// is answered at once.
TEST_F(ClientAPIThreadTest, TheRunningThreadLooksWhenTheRequestDirectoryChanges) {
    ClientAPIThread thread;
    ASSERT_TRUE(thread.Start());
    // The first pass, and the one after the new watch's first interval.
    ASSERT_TRUE(Eventually([&] { return thread.Passes() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t passes = thread.Passes();
    // Three poll intervals: a polling thread would have looked three times.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * ClientAPIThread::cPollMilliseconds + 50));
    EXPECT_EQ(thread.Passes(), passes);
    auto before = std::chrono::steady_clock::now();
    ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
    ASSERT_TRUE(Eventually([&] { return PathExists(ResponseDir() + "/response.xml"); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(ClientAPIThread::cPollMilliseconds));
    EXPECT_EQ(ClientComplianceResponseIORead().m_progressState, 3u);
    // The directory made anew is watched anew.
    ASSERT_EQ(0, ::rename(RequestDir().c_str(), (RequestDir() + ".old").c_str()));
    ASSERT_EQ(0, ::mkdir(RequestDir().c_str(), 01777));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * ClientAPIThread::cPollMilliseconds));
    ClientComplianceResponseIORelease();
    ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
    ASSERT_TRUE(Eventually([&] { return PathExists(ResponseDir() + "/response.xml"); }));
    thread.Stop();
}

}  // namespace
