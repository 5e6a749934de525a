// The UI process channel against the fake UI over real pipes: frames in both
// directions, the program's start (argument vector, environment, user and
// session folder), the start failures, and the kill rules.
#include "uilink/IOChannel.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/EnvironmentOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "tests/uilink/ChannelFixture.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/IOChannelError.h"
#include "uilink/UIFrame.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using uilinktest::ChannelScene;
using uilinktest::Text;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// What the child's environment must be for a home directory: the agent's
// LANG* and LC_* variables in its order, the display, the X authority file.
std::vector<std::string> ExpectedEnvironment(const std::string& authority) {
    std::vector<std::string> expected;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text(*variable);
        if (text.rfind("LANG", 0) == 0 || text.rfind("LC_", 0) == 0) expected.push_back(text);
    }
    expected.push_back("DISPLAY=:0.0");
    expected.push_back("XAUTHORITY=" + authority);
    return expected;
}

std::vector<std::string> ReceivedEnvironment(const UIMessage& message) {
    std::string text = Text(message);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return Split(text, '\0');
}

std::set<int> OpenDescriptors() {
    std::set<int> open;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) open.insert(std::stoi(entry.path().filename()));
    return open;
}

TEST(IOChannelStart, ArgumentVectorIsTheProgramNameAndTheUIArgument) {
    struct Row {
        const char* argument;
        std::vector<std::string> argv;
    };
    for (const Row& row : {Row{"", {"XZIVClientUI"}}, Row{"-x", {"XZIVClientUI", "-x"}}}) {
        SCOPED_TRACE(row.argument);
        ChannelScene scene("root");
        const IOChannelStatus status = scene.Start(row.argument);
        EXPECT_EQ(status.code, 0u);
        EXPECT_FALSE(status.failedBeforeLaunch);
        EXPECT_TRUE(scene.Channel().ProcessStarted());
        ASSERT_TRUE(scene.Greeting());
        EXPECT_EQ(Split(Text(scene.Received()[0]), '\0'), row.argv);
    }
}

// A password database of one user, "ann", with the home directory the test
// chooses and root's ids (the tests run as root).
std::string s_home;
int AnnEntry(const char* name, passwd* entry, char* buffer, size_t size, passwd** result) {
    *result = nullptr;
    if (std::strcmp(name, "ann") != 0) return 0;
    if (size < s_home.size() + 8) return ERANGE;
    std::strcpy(buffer, "ann");
    std::strcpy(buffer + 4, s_home.c_str());
    *entry = passwd{};
    entry->pw_name = buffer;
    entry->pw_dir = buffer + 4;
    entry->pw_uid = getuid();
    entry->pw_gid = getgid();
    *result = entry;
    return 0;
}

TEST(IOChannelStart, EnvironmentHoldsOnlyLocaleDisplayAndAuthority) {
    testsupport::EnvironmentVariableOverride language("LANGUAGE", std::string("de"));
    testsupport::EnvironmentVariableOverride all("LC_ALL", std::string("de_DE"));
    testsupport::EnvironmentVariableOverride path("PATH", std::string("/usr/bin:/bin"));
    testsupport::EnvironmentVariableOverride home("HOME", std::string("/root"));
    UIChannelCallsOverride calls;
    calls.Calls().GetPasswordEntry = &AnnEntry;
    struct Row {
        const char* home;
        const char* authority;
    };
    for (const Row& row : {Row{"/home/ann", "/home/ann/.Xauthority"}, Row{"/", "/.Xauthority"}}) {
        SCOPED_TRACE(row.home);
        s_home = row.home;
        ChannelScene scene("ann");
        ASSERT_EQ(scene.Start("").code, 0u);
        ASSERT_TRUE(scene.Greeting());
        const std::vector<std::string> received = ReceivedEnvironment(scene.Received()[1]);
        EXPECT_EQ(received, ExpectedEnvironment(row.authority));
        EXPECT_NE(std::find(received.begin(), received.end(), "LANGUAGE=de"), received.end());
        EXPECT_NE(std::find(received.begin(), received.end(), "LC_ALL=de_DE"), received.end());
    }
}

TEST(IOChannelStart, ProgramRunsAsTheUserWithASessionFolderOfItsOwn) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string home = nobody->pw_dir;
    int count = 64;
    std::vector<gid_t> groups(64);
    ASSERT_GE(getgrouplist("nobody", gid, groups.data(), &count), 0);
    groups.resize(static_cast<size_t>(count));
    std::set<gid_t> sorted(groups.begin(), groups.end());
    std::string groupText;
    for (gid_t group : sorted) groupText += (groupText.empty() ? "" : " ") + std::to_string(group);

    ChannelScene scene("nobody");
    // Somebody put a link where the session folder goes; what it points to
    // must survive, and the folder must be a real one.
    testsupport::TempDir elsewhere;
    testsupport::WriteWholeFile(elsewhere / "keep", "k");
    fs::create_directory_symlink(elsewhere.Path(), scene.SessionFolder());

    ASSERT_EQ(scene.Start(scene.Record()).code, 0u);
    ASSERT_TRUE(scene.Greeting());
    const std::string ids = std::to_string(uid) + " " + std::to_string(gid) + " " + std::to_string(uid) + " " +
                            std::to_string(gid) + "\n" + groupText;
    EXPECT_EQ(Text(scene.Received()[2]), ids);
    EXPECT_EQ(ReceivedEnvironment(scene.Received()[1]),
              ExpectedEnvironment(home + (home.ends_with("/") ? "" : "/") + ".Xauthority"));

    EXPECT_TRUE(testsupport::PathExists(elsewhere / "keep"));
    struct stat folder {};
    ASSERT_EQ(lstat(scene.SessionFolder().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, uid);
    EXPECT_EQ(folder.st_gid, gid);
}

TEST(IOChannelStart, AStartAgainEmptiesTheSessionFolder) {
    ChannelScene scene("root");
    ::mkdir(scene.SessionFolder().c_str(), 0777);
    testsupport::WriteWholeFile(scene.SessionFolder() + "/old", "o");
    ASSERT_EQ(scene.Start("").code, 0u);
    EXPECT_FALSE(testsupport::PathExists(scene.SessionFolder() + "/old"));
    EXPECT_TRUE(fs::is_directory(scene.SessionFolder()));
}

// Injected failures of the calls Start makes, counted per test.
int s_pipeCalls = 0;
int s_failingPipe = 0;
int s_closeCalls = 0;
int s_failingClose = 0;
std::set<int> s_piped;
std::vector<int> s_closed;

int CountedPipe(int ends[2]) {
    if (++s_pipeCalls == s_failingPipe) {
        errno = EMFILE;
        return -1;
    }
    const int result = UIChannelCalls::Real().Pipe(ends);
    if (result == 0) s_piped.insert({ends[0], ends[1]});
    return result;
}
// Only the ends of this start count.
int CountedClose(int fd) {
    if (!s_piped.count(fd)) return UIChannelCalls::Real().Close(fd);
    s_closed.push_back(fd);
    if (++s_closeCalls == s_failingClose) {
        UIChannelCalls::Real().Close(fd);
        errno = EIO;
        return -1;
    }
    return UIChannelCalls::Real().Close(fd);
}
pid_t FailingFork() {
    errno = EAGAIN;
    return -1;
}
// A fork that makes no child: the agent's side alone.
pid_t ChildlessFork() { return 999999; }

TEST(IOChannelStart, FailuresBeforeTheProgramRunsAreReported) {
    struct Row {
        const char* name;
        const char* user;
        int failingPipe;
        bool forkFails;
        bool childless;
        int failingClose;
        uint32_t code;
        bool beforeLaunch;
        size_t closes;  // descriptors Start closes
    };
    const Row rows[] = {
        {"empty user", "", 0, false, false, 0, 1, true, 0},
        {"unknown user", "no-such-user-i47", 0, false, false, 0, 3, true, 0},
        {"pipe to the child", "root", 1, false, false, 0, 15, true, 0},
        {"pipe from the child", "root", 2, false, false, 0, 16, true, 2},
        {"fork", "root", 0, true, false, 0, 17, true, 4},
        {"close of the child's read end", "root", 0, false, true, 1, 18, false, 4},
        {"close of the child's write end", "root", 0, false, true, 2, 19, false, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UIChannelCallsOverride calls;
        s_pipeCalls = s_closeCalls = 0;
        s_failingPipe = row.failingPipe;
        s_failingClose = row.failingClose;
        s_closed.clear();
        s_piped.clear();
        calls.Calls().Pipe = &CountedPipe;
        calls.Calls().Close = &CountedClose;
        if (row.forkFails) calls.Calls().Fork = &FailingFork;
        if (row.childless) calls.Calls().Fork = &ChildlessFork;
        ChannelScene scene(row.user);
        scene.Channel().SetTryCount(1);
        const IOChannelStatus status = scene.Start("");
        EXPECT_EQ(status.code, row.code);
        EXPECT_EQ(status.detail, 0u);
        EXPECT_EQ(status.tryCount, 1u);
        EXPECT_EQ(status.failedBeforeLaunch, row.beforeLaunch);
        EXPECT_EQ(scene.Channel().FailedBeforeLaunch(), row.beforeLaunch);
        EXPECT_FALSE(scene.Channel().ProcessStarted());
        EXPECT_EQ(std::set<int>(s_closed.begin(), s_closed.end()).size(), row.closes);
    }
}

TEST(IOChannelStart, DisabledUITouchesNothing) {
    ChannelScene scene("root");
    ::mkdir(scene.SessionFolder().c_str(), 0777);
    testsupport::WriteWholeFile(scene.SessionFolder() + "/old", "o");
    const IOChannelStatus status = scene.Start("", UIEnableMode::None);
    EXPECT_EQ(status.code, 21u);
    EXPECT_TRUE(status.failedBeforeLaunch);
    EXPECT_EQ(testsupport::ReadWholeFile(scene.SessionFolder() + "/old"), "o");
}

unsigned NoPause(unsigned) { return 0; }

TEST(IOChannelStart, ChildWhoseExecFailsEndsTheChannelThroughItsText) {
    UIChannelCallsOverride calls;
    calls.Calls().ChildPause = &NoPause;
    ChannelScene scene("root");
    testsupport::TempDir nowhere;
    // The child writes "Child execle returned (2)" and a line feed: its first
    // four bytes read as a length far above the limit.
    const IOChannelStatus status = scene.Start("", UIEnableMode::All, nowhere / "XZIVClientUI");
    ASSERT_EQ(status.code, 0u);
    ASSERT_TRUE(scene.WaitForKill());
    EXPECT_EQ(scene.Channel().GetKillReason().code, 31u);
    EXPECT_EQ(scene.Channel().GetKillReason().detail, 0u);
}

TEST(IOChannelFrames, ReaderTakesFramesUpToTheLimit) {
    ChannelScene scene("root");
    ASSERT_EQ(scene.Start("").code, 0u);
    ASSERT_TRUE(scene.Greeting());
    scene.Post("frame:2097152");
    scene.Post("frame:0");
    scene.Post("frame:1");
    ASSERT_TRUE(scene.Receive(6));
    const UIMessage& largest = scene.Received()[3];
    EXPECT_EQ(largest.length, 0x200000u);
    EXPECT_EQ(Text(largest), std::string(0x200000, 'x'));
    const UIMessage& empty = scene.Received()[4];
    EXPECT_EQ(empty.length, 0u);
    EXPECT_TRUE(empty.text.IsNull());
    EXPECT_EQ(Text(scene.Received()[5]), "x");
    EXPECT_FALSE(scene.Channel().Killed());
}

TEST(IOChannelFrames, BrokenFramesFromTheProgramKillTheChannel) {
    struct Row {
        const char* cue;
        uint32_t code;
    };
    for (const Row& row : {Row{"length:2097153", 31}, Row{"half:100", 32}, Row{"short", 30}}) {
        SCOPED_TRACE(row.cue);
        ChannelScene scene("root");
        ASSERT_EQ(scene.Start("").code, 0u);
        ASSERT_TRUE(scene.Greeting());
        scene.Post(row.cue);
        ASSERT_TRUE(scene.WaitForKill());
        const IOChannelStatus reason = scene.Channel().GetKillReason();
        EXPECT_EQ(reason.code, row.code);
        EXPECT_EQ(reason.detail, 0u);
        EXPECT_FALSE(reason.failedBeforeLaunch);
        EXPECT_FALSE(scene.Channel().GetKillEventLogged());
    }
}

TEST(IOChannelFrames, ZeroLengthMessageStopsTheWriterAndDropsTheRestOfItsBatch) {
    ChannelScene scene("root");
    scene.Post("first");
    scene.Post("");
    scene.Post("third");
    ASSERT_EQ(scene.Start(scene.Record()).code, 0u);
    ASSERT_TRUE(scene.WaitForKill());
    EXPECT_EQ(scene.Channel().GetKillReason().code, 24u);
    // The kill cut the program's input: it saw end of file after "first".
    ASSERT_TRUE(uilinktest::WaitFor([&] { return testsupport::PathExists(scene.Record() + "/eof"); }));
    EXPECT_EQ(testsupport::ReadWholeFile(scene.Record() + "/received"), "first\n");
}

TEST(IOChannelKill, KillKeepsTheDescriptorNumbersTakenAndTheFirstReason) {
    ChannelScene scene("root");
    const std::set<int> before = OpenDescriptors();
    ASSERT_EQ(scene.Start(scene.Record()).code, 0u);
    ASSERT_TRUE(scene.Greeting());
    std::set<int> pipeEnds;
    for (int fd : OpenDescriptors()) {
        if (!before.count(fd) && fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string().rfind("pipe:", 0) == 0) {
            pipeEnds.insert(fd);
        }
    }
    ASSERT_EQ(pipeEnds.size(), 2u);
    scene.Post("sent before the kill");
    ASSERT_TRUE(uilinktest::WaitFor([&] { return scene.Channel().OutgoingQueue().IsEmpty(); }));

    IOChannelStatus first;
    first.code = 5;
    IOChannelStatus second;
    second.code = 6;
    scene.Channel().Kill(first);
    scene.Channel().Kill(second);
    EXPECT_TRUE(scene.Channel().Killed());
    EXPECT_EQ(scene.Channel().GetKillReason().code, 5u);
    EXPECT_FALSE(scene.Channel().ProcessStarted());
    EXPECT_EQ(scene.Channel().GetState(), IOChannel::cNotReady);
    // The numbers stay taken, by /dev/null, while the threads may hold them;
    // the program sees end of file.
    for (int fd : pipeEnds) {
        SCOPED_TRACE(fd);
        std::error_code error;
        EXPECT_EQ(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string(), "/dev/null");
    }
    ASSERT_TRUE(uilinktest::WaitFor([&] { return testsupport::PathExists(scene.Record() + "/eof"); }));
    EXPECT_EQ(testsupport::ReadWholeFile(scene.Record() + "/received"), "sent before the kill\n");
}

TEST(IOChannelKill, KillOfAnInitializedProgramEndsItsDisplay) {
    ChannelScene scene("root");
    ASSERT_EQ(scene.Start("").code, 0u);
    scene.Channel().SetInitialized();
    EXPECT_EQ(scene.Manager().GetLocalDisplayCount(), 1u);
    scene.Channel().Kill(IOChannelStatus());
    EXPECT_EQ(scene.Manager().GetLocalDisplayCount(), 0u);
    std::unique_ptr<UIData> record;
    ASSERT_TRUE(scene.ToMain().ReadMessage(record));
    EXPECT_EQ(record->Type(), UIDataType::UserLogout);
}

TEST(IOChannelKill, ChannelStartedAgainRunsANewProgram) {
    ChannelScene scene("root");
    ASSERT_EQ(scene.Start("").code, 0u);
    ASSERT_TRUE(scene.Greeting());
    scene.Channel().Kill(IOChannelStatus());
    scene.Channel().Unkill();
    EXPECT_FALSE(scene.Channel().Killed());
    ASSERT_EQ(scene.Start("").code, 0u);
    ASSERT_TRUE(scene.Receive(6));
    scene.Post("frame:3");
    ASSERT_TRUE(scene.Receive(7));
    EXPECT_EQ(Text(scene.Received()[6]), "xxx");
    EXPECT_FALSE(scene.Channel().Killed());
}

TEST(IOChannelStatus, FinalTryFromTheRetryLimit) {
    for (uint32_t tries : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tries);
        IOChannelStatus status;
        status.tryCount = tries;
        EXPECT_EQ(status.GetFinalTry(), tries >= 2);
    }
}


TEST(IOChannelKill, LaunchFailureIsReportedOncePerHour) {
    SimulatedClockOverride clock(Instant(100000 * TimeInterval::cMicrosecondsPerSecond));
    ChannelScene scene("no-such-user-i47");
    // A channel that is not killed is always reported.
    EXPECT_TRUE(scene.Channel().ShouldLogUIUserLogin());
    const IOChannelStatus status = scene.Start("");
    ASSERT_EQ(status.code, 3u);
    scene.Channel().Kill(status);
    EXPECT_TRUE(scene.Channel().GetKillEventLogged());
    struct Step {
        int64_t seconds;
        bool reported;
    };
    const Step steps[] = {{100000, true}, {100000, false}, {103599, false}, {103600, true},
                          {105000, false}, {103000, true}, {103001, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        clock->SetNow(Instant((step.seconds) * TimeInterval::cMicrosecondsPerSecond));
        EXPECT_EQ(scene.Channel().ShouldLogUIUserLogin(), step.reported);
    }
}

// The frame reader over an injected read: how far it reads.
std::string s_input;
size_t s_offset = 0;
size_t s_chunk = 0;
int s_interruptions = 0;
ssize_t ScriptedRead(int, void* buffer, size_t count) {
    if (s_interruptions > 0) {
        --s_interruptions;
        errno = EINTR;
        return -1;
    }
    const size_t take = std::min({count, s_input.size() - s_offset, s_chunk});
    std::memcpy(buffer, s_input.data() + s_offset, take);
    s_offset += take;
    return static_cast<ssize_t>(take);
}

std::string BigEndian(uint32_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
}

TEST(UIFrame, ReaderStopsAtTheLengthWhenItIsTooLarge) {
    UIChannelCallsOverride calls;
    calls.Calls().Read = &ScriptedRead;
    s_input = BigEndian(0x200001) + std::string(64, 'b');
    s_offset = 0;
    s_chunk = 1000;
    s_interruptions = 0;
    UIMessage message;
    try {
        ReadUIFrame(3, 7, message);
        ADD_FAILURE() << "no IOChannelError";
    } catch (const IOChannelError& error) {
        EXPECT_EQ(error.Status().code, 31u);
        EXPECT_EQ(error.Status().detail, 0u);
    }
    EXPECT_EQ(s_offset, 4u);
}

TEST(UIFrame, ReaderSurvivesInterruptionsAndPieces) {
    UIChannelCallsOverride calls;
    calls.Calls().Read = &ScriptedRead;
    s_input = BigEndian(5) + "hello";
    s_offset = 0;
    s_chunk = 1;
    s_interruptions = 3;
    UIMessage message;
    ReadUIFrame(3, 7, message);
    EXPECT_EQ(message.channelId, 7u);
    EXPECT_EQ(message.length, 5u);
    EXPECT_EQ(Text(message), "hello");
}

// A writer that takes at most three bytes per call, after an interruption.
std::string s_output;
bool s_interruptNext = true;
ssize_t ShortWrite(int, const void* buffer, size_t count) {
    if (s_interruptNext) {
        s_interruptNext = false;
        errno = EINTR;
        return -1;
    }
    s_interruptNext = true;
    const size_t take = std::min<size_t>(count, 3);
    s_output.append(static_cast<const char*>(buffer), take);
    return static_cast<ssize_t>(take);
}
ssize_t BrokenWrite(int, const void*, size_t) {
    errno = EPIPE;
    return -1;
}

TEST(UIFrame, WriterFinishesShortWritesAndReportsFailures) {
    UIChannelCallsOverride calls;
    calls.Calls().Write = &ShortWrite;
    s_output.clear();
    const std::string text = "<a>document</a>";
    UIMessage message(1, MakeUString<UTF8>(reinterpret_cast<const uint8_t*>(text.data()),
                                           reinterpret_cast<const uint8_t*>(text.data() + text.size())));
    WriteUIFrame(3, message);
    EXPECT_EQ(s_output, BigEndian(static_cast<uint32_t>(text.size())) + text);
    EXPECT_TRUE(message.text.IsNull());

    calls.Calls().Write = &BrokenWrite;
    UIMessage again(1, MakeUString<UTF8>(reinterpret_cast<const uint8_t*>(text.data()),
                                         reinterpret_cast<const uint8_t*>(text.data() + text.size())));
    try {
        WriteUIFrame(3, again);
        ADD_FAILURE() << "no IOChannelError";
    } catch (const IOChannelError& error) {
        EXPECT_EQ(error.Status().code, 34u);
        EXPECT_EQ(error.Status().detail, static_cast<uint32_t>(EPIPE));
    }
    UIMessage empty;
    WriteUIFrame(3, empty);  // nothing written, nothing thrown
}

}  // namespace
