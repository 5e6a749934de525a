// The notification program's pipe threads on real pipes: the test is the
// agent, writing frames into the program's read pipe and reading what the
// writer sends. Waits for the threads are bounded polls of their queues.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "notifyui/pipe/UnixPipe.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "uilink/UIChannelCalls.h"

namespace {

// Polls every 10 ms for up to 20 s.
bool WaitFor(const std::function<bool()>& condition) {
    for (int look = 0; look < 2000; ++look) {
        if (condition()) return true;
        MilliSecondSleep(10);
    }
    return condition();
}

// A message text in an area of its own, which the message then owns. The
// length is a 32-bit one, as messages' are: with a size_t one GCC 12 at -O3
// takes the area's size (length + 1) for one that may wrap to 0 and warns
// falsely (-Wstringop-overflow) about the copy.
AutoUString<UTF8> OwnedText(const std::string& text) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    UTF8::Unit* owned = new UTF8::Unit[size_t{length} + 1];
    std::copy(text.begin(), text.begin() + length, owned);
    return AutoUString<UTF8>(owned, owned + length);
}

std::string Frame(const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                      static_cast<char>(n)};
    return frame + body;
}


void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(put, 0);
        done += static_cast<size_t>(put);
    }
}

std::string Text(const UIMessage& message) {
    if (message.text.IsNull()) return std::string();
    return std::string(reinterpret_cast<const char*>(message.text.Begin()), message.text.Length());
}

class UnixPipeLink : public ::testing::Test {
protected:
    void SetUp() override {
        previousPipe = std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::pipe2(toProgram, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(toAgent, O_CLOEXEC), 0);
        pipe = new UnixPipe(readQ, writeQ);
        pipe->AddReference();
        ASSERT_TRUE(pipe->Start(toProgram[0], toAgent[1]));
    }

    void TearDown() override {
        // The agent's end closes: the reader ends and kills the link; then
        // both threads let go and main's reference is the last.
        if (toProgram[1] >= 0) ::close(toProgram[1]);
        EXPECT_TRUE(WaitFor([&] { return pipe->GetRefCount() == 1; }));
        EXPECT_TRUE(pipe->Killed());
        ReleaseUnixPipe(pipe);
        ::close(toAgent[0]);
        std::signal(SIGPIPE, previousPipe);
    }

    std::deque<UIMessage> Received(size_t count) {
        std::deque<UIMessage> all;
        WaitFor([&] {
            std::deque<UIMessage> more;
            readQ.ReadMessages(more);
            for (UIMessage& message : more) all.push_back(std::move(message));
            return all.size() >= count || pipe->Killed();
        });
        return all;
    }

    // What the agent reads until end of file.
    std::string ReadToEnd() {
        std::string bytes;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(toAgent[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
        return bytes;
    }

    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UnixPipe* pipe = nullptr;
    int toProgram[2] = {-1, -1};
    int toAgent[2] = {-1, -1};
    void (*previousPipe)(int) = SIG_DFL;
};

// The pipe's reads return at most 3 bytes each; the calls are replaced
// before the pipe threads start, which read them.
class UnixPipeLinkInPieces : public UnixPipeLink {
protected:
    void SetUp() override {
        calls.Calls().Read = [](int fd, void* buffer, size_t count) {
            return ::read(fd, buffer, std::min<size_t>(count, 3));
        };
        UnixPipeLink::SetUp();
    }

    UIChannelCallsOverride calls;
};

TEST_F(UnixPipeLinkInPieces, AFrameReadInPiecesIsAssembled) {
    WriteAll(toProgram[1], Frame("<a>first</a>") + Frame("<b/>"));
    const std::deque<UIMessage> got = Received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Text(got[0]), "<a>first</a>");
    EXPECT_EQ(Text(got[1]), "<b/>");
    EXPECT_FALSE(pipe->Killed());
}

TEST_F(UnixPipeLink, ZeroLengthFrameGivesAnEmptyMessageAndTheLinkStays) {
    WriteAll(toProgram[1], Frame("") + Frame("x"));
    const std::deque<UIMessage> got = Received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].text.IsNull());
    EXPECT_EQ(Text(got[1]), "x");
    EXPECT_FALSE(pipe->Killed());
}

TEST_F(UnixPipeLink, TheLargestFrameIsTakenAndOneByteMoreEndsTheLink) {
    const std::string largest(0x200000, 'L');
    std::thread agent([&] { WriteAll(toProgram[1], Frame(largest)); });
    std::deque<UIMessage> got = Received(1);
    agent.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length, 0x200000u);
    EXPECT_FALSE(pipe->Killed());

    WriteAll(toProgram[1], std::string{0, 0x20, 0, 1} + "more");
    EXPECT_TRUE(WaitFor([&] { return pipe->Killed(); }));
    EXPECT_TRUE(readQ.IsEmpty()) << "nothing of the long frame is queued";
    EXPECT_EQ(ReadToEnd(), "") << "the agent reads end of file";
}

TEST_F(UnixPipeLink, QueuedMessagesLeaveInOrderAndAnEmptyOneEndsTheLink) {
    for (const char* body : {"one", "two", "three"}) {
        UIMessage message(0, OwnedText(body));
        writeQ.WriteMessage(message);
    }
    UIMessage empty;
    writeQ.WriteMessage(empty);
    EXPECT_EQ(ReadToEnd(), Frame("one") + Frame("two") + Frame("three"));
    EXPECT_TRUE(pipe->Killed());
}

TEST_F(UnixPipeLink, AWriteToTheAgentsClosedEndEndsTheLink) {
    ::close(toAgent[0]);
    toAgent[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    UIMessage message(0, OwnedText("lost"));
    writeQ.WriteMessage(message);
    EXPECT_TRUE(WaitFor([&] { return pipe->Killed(); }));
}

}  // namespace
