#include "runtime/threads/PortableThread.h"
#include "runtime/threads/Threadable.h"
#include "runtime/unix/UnixThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ThreadEvents.h"
#include "support/TestSupport.h"

namespace {

using threadevents::Happened;
using threadevents::NamesOf;
using threadevents::Record;
using threadevents::WaitUntil;

// What one test thread does: take its tag, record its shape, optionally wait
// at a gate, then return or throw.
struct Job {
    int tag = threadevents::NewTag();
    std::atomic<bool> gateOpen{true};
    bool throws = false;
    threadevents::Shape shape;
};

void RunJob(void* argument) {
    Job* job = static_cast<Job*>(argument);
    threadevents::ThreadTag() = job->tag;
    job->shape = threadevents::ShapeOfThisThread();
    while (!job->gateOpen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Record(job->tag, "function");
    if (job->throws) throw std::runtime_error("escapes the thread");
}

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { threadevents::InstallExitRecorder(); }

    // The job's thread has run its exit routines: everything it did before
    // is visible here (the event log's lock orders it).
    static bool Ended(const Job& job) {
        return WaitUntil([&] { return Happened(job.tag, "exit"); });
    }
    static void ExpectDetachedWithBigStack(const Job& job) {
        EXPECT_TRUE(job.shape.detached);
        EXPECT_GE(job.shape.stackSize, 0x80000u);
    }
};

TEST_F(ThreadTest, NullFunctionsStartNothing) {
    EXPECT_FALSE(PortableThread::RunPortableThread(nullptr, nullptr));
    EXPECT_EQ(PortableThread::CreatePortableThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(PortableThread::CreatePortableThreadSuspended(nullptr, nullptr), nullptr);
    EXPECT_THROW(LaunchThread(nullptr, nullptr), ThreadPoolError);
}

TEST_F(ThreadTest, SelfDeletingThreadsSwallowExceptionsAndEndWithTheExitRoutines) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        Job run;
        run.throws = throws;
        ASSERT_TRUE(PortableThread::RunPortableThread(&RunJob, &run));
        ASSERT_TRUE(Ended(run));
        EXPECT_EQ(NamesOf(run.tag), (std::vector<std::string>{"function", "exit"}));
        ExpectDetachedWithBigStack(run);

        Job launched;
        launched.throws = throws;
        LaunchThread(&RunJob, &launched);
        ASSERT_TRUE(Ended(launched));
        EXPECT_EQ(NamesOf(launched.tag), (std::vector<std::string>{"function", "exit"}));
        ExpectDetachedWithBigStack(launched);
    }
}

// The kept thread waits for its owner after the function: the exit routines
// run only once the owner abandoned the record (which the thread then frees;
// the leak checker of the sanitizer build sees a record left behind).
TEST_F(ThreadTest, KeptThreadCompletesThenWaitsForAbandon) {
    Job job;
    job.throws = true;
    PortableThread* thread = PortableThread::CreatePortableThread(&RunJob, &job);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return thread->Completed(); }));
    EXPECT_TRUE(Happened(job.tag, "function"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(Happened(job.tag, "exit"));
    thread->Abandon();
    ASSERT_TRUE(Ended(job));
    EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "exit"}));
    ExpectDetachedWithBigStack(job);
}

TEST_F(ThreadTest, AbandonWhileTheFunctionRuns) {
    Job job;
    job.gateOpen = false;
    PortableThread* thread = PortableThread::CreatePortableThread(&RunJob, &job);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->Completed());
    thread->Abandon();
    // The function runs to its end; then the thread frees the record itself.
    job.gateOpen = true;
    ASSERT_TRUE(Ended(job));
    EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "exit"}));
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyWhenStarted) {
    Job job;
    PortableThread* thread = PortableThread::CreatePortableThreadSuspended(&RunJob, &job);
    ASSERT_NE(thread, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(NamesOf(job.tag).empty());
    EXPECT_TRUE(thread->Start());
    EXPECT_TRUE(thread->Start());  // started before: true at once, no second thread
    ASSERT_TRUE(WaitUntil([&] { return thread->Completed(); }));
    thread->Abandon();
    ASSERT_TRUE(Ended(job));
    EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "exit"}));

    // Abandoning a record that was never started frees it at once.
    Job never;
    PortableThread::CreatePortableThreadSuspended(&RunJob, &never)->Abandon();
    EXPECT_TRUE(NamesOf(never.tag).empty());
}

// The stack rule: a default below 512 KiB is raised to exactly 512 KiB, a
// larger default stays. Run in a child, since it changes the process default.
TEST_F(ThreadTest, StackSizeRule) {
    EXPECT_EQ(DefaultThreadStackSize(), 0x80000u);
    EXPECT_EQ(UnixPlatform::MinimumThreadStackSize(), 0x80000u);
    struct {
        size_t processDefault;
        size_t expected;
    } rows[] = {{0x10000, 0x80000}, {0x80000, 0x80000}, {0x1000000, 0x1000000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.processDefault);
        int code = testsupport::RunInChild([&row] {
            pthread_attr_t defaults;
            pthread_attr_init(&defaults);
            pthread_attr_setstacksize(&defaults, row.processDefault);
            if (pthread_setattr_default_np(&defaults) != 0) return 1;
            pthread_attr_destroy(&defaults);
            UnixPlatform::ThreadAttributes attributes;
            const char* failedCall = nullptr;
            if (attributes.Prepare(true, failedCall) != 0) return 2;
            size_t size = 0;
            pthread_attr_getstacksize(attributes.Get(), &size);
            if (size != row.expected) return 3;
            int state = 0;
            pthread_attr_getdetachstate(attributes.Get(), &state);
            if (state != PTHREAD_CREATE_DETACHED) return 4;
            return 0;
        });
        EXPECT_EQ(code, 0);
    }
}

// A Threadable that records its life on the event log.
class Recorder : public Threadable {
public:
    explicit Recorder(Job& job) : m_job(job) {}
    ~Recorder() override { Record(m_job.tag, "deleted"); }
    void Main() override { RunJob(&m_job); }

private:
    Job& m_job;
};

TEST_F(ThreadTest, ThreadableOwnerLetsGoFirst) {
    Job job;
    job.gateOpen = false;
    {
        ThreadableRef owner(new Recorder(job));
        EXPECT_EQ(owner.GetThreadable()->AddReference(), 2u);
        EXPECT_EQ(owner.GetThreadable()->RemoveReference(), 1u);
        owner.Run();
        EXPECT_FALSE(owner.GetFinished());
    }
    job.gateOpen = true;
    // Deleted by its own thread right after Main, before the exit routines.
    ASSERT_TRUE(Ended(job));
    EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "deleted", "exit"}));
    std::vector<threadevents::Event> events = threadevents::EventsOf(job.tag);
    EXPECT_TRUE(pthread_equal(events[1].thread, events[2].thread));
    ExpectDetachedWithBigStack(job);
}

TEST_F(ThreadTest, ThreadableThreadLetsGoFirst) {
    Job job;
    job.throws = true;
    ThreadableRef owner(new Recorder(job));
    ThreadableRef copy = owner;
    owner.Run();
    owner.Run();  // a second Run starts nothing
    ASSERT_TRUE(Ended(job));
    EXPECT_TRUE(owner.GetFinished());
    EXPECT_TRUE(copy.GetUnhandledException());
    EXPECT_FALSE(owner.GetTimeoutAbort());
    EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "exit"}));
    ThreadableRef other;
    other = owner;  // three holders now: owner, copy, other
    EXPECT_EQ(owner.GetThreadable()->AddReference(), 4u);
    owner.GetThreadable()->RemoveReference();
}

TEST_F(ThreadTest, NullThreadableRef) {
    ThreadableRef none;
    EXPECT_TRUE(none.GetFinished());
    EXPECT_TRUE(none.GetTimeoutAbort());
    EXPECT_FALSE(none.GetUnhandledException());
    EXPECT_EQ(none.GetThreadable(), nullptr);
    none.Run();
    none.Main();
}

TEST_F(ThreadTest, ReferenceCountNeverBelowZero) {
    Job job;
    Recorder* recorder = new Recorder(job);
    EXPECT_EQ(recorder->RemoveReference(), 0u);
    EXPECT_EQ(recorder->AddReference(), 1u);
    EXPECT_EQ(recorder->RemoveReference(), 0u);
    delete recorder;
}

// A Callable for the joinable threads.
class CallableJob : public UnixPlatform::Callable {
public:
    explicit CallableJob(Job& job) : m_job(job) {}
    void operator()() override { RunJob(&m_job); }

private:
    Job& m_job;
};

TEST_F(ThreadTest, JoinableThreads) {
    for (bool throws : {false, true}) {
        Job job;
        job.throws = throws;
        CallableJob callable(job);
        UnixPlatform::ThreadIdentifier thread = UnixPlatform::CreateThread(callable);
        UnixPlatform::JoinThread(thread);
        // Joined: the exit routines have run already.
        EXPECT_EQ(NamesOf(job.tag), (std::vector<std::string>{"function", "exit"}));
        EXPECT_FALSE(job.shape.detached);
        EXPECT_GE(job.shape.stackSize, 0x80000u);
    }
    UnixPlatform::JoinThread(0);
    EXPECT_TRUE(pthread_equal(UnixPlatform::CurrentThreadIdentifier(), pthread_self()));
    try {
        UnixPlatform::JoinThread(UnixPlatform::CurrentThreadIdentifier());  // joining oneself: EDEADLK
        ADD_FAILURE() << "no ThreadError";
    } catch (const UnixPlatform::ThreadError& error) {
        EXPECT_STREQ(error.what(), "ThreadError");
        EXPECT_EQ(error.Code(), EDEADLK);
    }
}

}  // namespace
