// Protocol messages handed to one channel: the queued document is exactly
// ConvertToXML's, with the channel's id and its length in bytes, and the fake
// UI on the far side of real pipes reads it as one length-prefixed frame.
#include "uilink/WriteXMLToChannel.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "support/TestSupport.h"
#include "tests/uilink/ChannelFixture.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"
#include "uilink/messages/MessageRequest.h"
#include "uilink/messages/ProgressNotification.h"

namespace {

using uilinktest::ChannelScene;
using uilinktest::Text;

SharedUString<UTF8> UTF8Text(const std::string& text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return SharedUString<UTF8>(MakeUString<UTF8>(begin, begin + text.size()));
}

// The whole document ConvertToXML makes of message.
template <typename M>
std::string Document(const M& message) {
    const AutoUString<UTF8> text = ConvertToXML(message);
    return std::string(reinterpret_cast<const char*>(text.Begin()), text.Length());
}

// A message whose text has more bytes than characters.
MessageRequest UnicodeMessage() {
    MessageRequest message;
    message.m_title = UTF8Text("Gr\xC3\xBC\xC3\x9F\x65");
    message.m_message = UTF8Text("\xE2\x82\xAC 5 & <more>");
    message.m_id = 42;
    return message;
}

// One pipe frame: the length in four bytes, most significant first, then
// the document.
std::string Frame(const std::string& document) {
    const uint32_t length = static_cast<uint32_t>(document.size());
    std::string frame;
    frame.push_back(static_cast<char>(length >> 24));
    frame.push_back(static_cast<char>((length >> 16) & 0xFF));
    frame.push_back(static_cast<char>((length >> 8) & 0xFF));
    frame.push_back(static_cast<char>(length & 0xFF));
    return frame + document;
}

TEST(WriteXMLToChannel, QueuesTheDocumentWithTheChannelIdAndItsByteLength) {
    UIMessageQueue incoming;
    UIDataQueue toMain;
    IOMan manager(toMain);
    IOChannel* channel = new IOChannel(7, incoming, manager, "root");
    channel->AddReference();
    const MessageRequest greeting = UnicodeMessage();
    const ProgressNotification progress(ProgressID{3, 1}, false, UIActionStatus());
    WriteXMLToChannel(*channel, greeting);
    WriteXMLToChannel(*channel, progress);

    std::deque<UIMessage> queued;
    channel->OutgoingQueue().ReadMessages(queued);
    ASSERT_EQ(queued.size(), 2u);
    const std::string documents[] = {Document(greeting), Document(progress)};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].channelId, 7u);
        EXPECT_EQ(queued[i].length, documents[i].size());
        EXPECT_EQ(Text(queued[i]), documents[i]);
    }
    EXPECT_NE(documents[0].find("<Title>Gr\xC3\xBC\xC3\x9F\x65</Title>"), std::string::npos) << documents[0];
    EXPECT_TRUE(channel->OutgoingQueue().IsEmpty());
    channel->RemoveReference();
}

TEST(WriteXMLToChannel, TheProgramReadsEachDocumentAsOneFrame) {
    ChannelScene scene("root");
    ASSERT_EQ(scene.Start(scene.Record()).code, 0u);
    ASSERT_TRUE(scene.Greeting());
    const MessageRequest greeting = UnicodeMessage();
    const ProgressNotification progress(ProgressID{3, 1}, true, UIActionStatus());
    WriteXMLToChannel(scene.Channel(), greeting);
    WriteXMLToChannel(scene.Channel(), progress);
    // The program answers a cue only after it read everything before it.
    scene.Post("frame:1");
    ASSERT_TRUE(scene.Receive(4));
    EXPECT_EQ(Text(scene.Received()[3]), "x");
    EXPECT_FALSE(scene.Channel().Killed());

    scene.Channel().Kill(IOChannelStatus());
    ASSERT_TRUE(uilinktest::WaitFor([&] { return testsupport::PathExists(scene.Record() + "/eof"); }));
    EXPECT_EQ(testsupport::ReadWholeFile(scene.Record() + "/frames"),
              Frame(Document(greeting)) + Frame(Document(progress)) + Frame("frame:1"));
}

}  // namespace
