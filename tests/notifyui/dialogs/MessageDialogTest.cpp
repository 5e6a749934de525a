// The message dialogs driven in process on an Xvfb server of their own (the
// dialog driver) with the clock given, and through the real ZIVClientUI with
// the fake agent (dialog_agent.py: real documents in, windows read back with
// xwininfo and xprop, a click by xdotool, a screenshot kept in
// build/.../tests/notifyui-screenshots).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>

#include "../DialogDriver.h"
#include "../DialogTestSupport.h"
#include "foundation/time/Instant.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "notifyui/text/FormatOverrideScope.h"
#include "notifyui/text/FormatOverrideSet.h"
#include "uilink/messages/MessageRequest.h"

namespace {

constexpr int64_t cSecond = TimeInterval::cMicrosecondsPerSecond;
const Instant cArrival(int64_t{1700000000} * cSecond);

MessageRequest Message(uint64_t id, const std::string& title, const std::string& text, bool completion = false,
                       const std::string& timeout = "") {
    return ReadClientMessage<MessageRequest>(
        "<MessageRequest><IsCompletionMessage>" + std::string(completion ? "true" : "false") +
        "</IsCompletionMessage>" + (timeout.empty() ? "" : "<Timeout>" + timeout + "</Timeout>") + "<Title>" +
        title + "</Title><Message>" + text + "</Message><ID>" + std::to_string(id) + "</ID></MessageRequest>");
}

class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start"; }
    void TearDown() override { RemoveAllMessageDialogs(); }

    size_t ShellCount() const {
        driver.Settle();
        return driver.Shells().size();
    }
    std::string TextOf(const std::string& title) const {
        return DialogDriver::TextString(DialogDriver::Find(driver.ShellTitled(title), "form.actionmessage"));
    }

    ClientUIStateScope state;
    DialogDriver driver;
};

TEST_F(MessageDialogTest, WidgetTreeWithDismissUnderTheTextsRightEdge) {
    ShowMessageDialog(Message(1, "Hello", "Read me"), cArrival);
    Widget shell = driver.ShellTitled("Hello");
    ExpectDialogShell(shell);
    Widget text = DialogDriver::Find(shell, "form.actionmessage");
    Widget dismiss = DialogDriver::Find(shell, "form.dismiss");
    ASSERT_TRUE(text && dismiss);
    EXPECT_EQ(XtClass(DialogDriver::Find(shell, "form")), formWidgetClass);
    EXPECT_EQ(XtClass(text), asciiTextWidgetClass);
    EXPECT_EQ(XtClass(dismiss), commandWidgetClass);
    EXPECT_EQ(DialogDriver::Width(text), 500);
    ExpectDraggableScrollbar(text);
    EXPECT_EQ(DialogDriver::Label(dismiss), "OK");
    EXPECT_EQ(FromVert(dismiss), text);
    EXPECT_EQ(DialogDriver::HorizDistance(dismiss),
              DialogDriver::Width(text) - DialogDriver::Width(dismiss) + DialogDriver::BorderWidth(text));
}

TEST_F(MessageDialogTest, TwoIDsOpenTwoDialogsAndTheFirstIDAgainReplacesItsTextsInPlace) {
    ShowMessageDialog(Message(1, "First", "one"), cArrival);
    ShowMessageDialog(Message(2, "Second", "two"), cArrival);
    EXPECT_EQ(ShellCount(), 2u);
    Widget first = driver.ShellTitled("First");
    ASSERT_NE(first, nullptr);
    ShowMessageDialog(Message(1, "Replaced", "three"), cArrival);
    EXPECT_EQ(ShellCount(), 2u);
    EXPECT_EQ(driver.ShellTitled("Replaced"), first) << "the same window takes the new texts";
    EXPECT_EQ(driver.ShellTitled("First"), nullptr);
    EXPECT_EQ(TextOf("Replaced"), "three");
    EXPECT_EQ(TextOf("Second"), "two");
    RemoveMessageDialog(1);
    RemoveMessageDialog(9);  // no dialog has it: nothing
    EXPECT_EQ(ShellCount(), 1u);
    ShowMessageDialog(Message(1, "Again", "four"), cArrival);
    EXPECT_EQ(ShellCount(), 2u) << "a closed id opens a new dialog";
}

TEST_F(MessageDialogTest, ATimeoutClosesAtTheFirstTickAtOrAfterArrivalPlusTimeout) {
    const struct {
        const char* timeout;
        int64_t tick;  // microseconds after arrival
        bool open;
    } cases[] = {
        {"PT30S", 29 * cSecond, true},
        {"PT30S", 30 * cSecond - 1, true},
        {"PT30S", 30 * cSecond, false},
        {"PT30S", 31 * cSecond, false},
        {"", 1000000 * cSecond, true},  // no Timeout: until dismissed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.timeout) + " at " + std::to_string(c.tick));
        ShowMessageDialog(Message(3, "Timed", "t", false, c.timeout), cArrival);
        RemoveTimedoutMessageDialogs(cArrival + TimeInterval(c.tick));
        EXPECT_EQ(driver.ShellTitled("Timed") != nullptr, c.open);
        RemoveMessageDialog(3);
    }
}

TEST_F(MessageDialogTest, ALaterRequestRestartsOrClearsTheTime) {
    ShowMessageDialog(Message(4, "Timed", "t", false, "PT30S"), cArrival);
    ShowMessageDialog(Message(4, "Timed", "t", false, "PT30S"), cArrival + TimeInterval(20 * cSecond));
    RemoveTimedoutMessageDialogs(cArrival + TimeInterval(49 * cSecond));
    EXPECT_NE(driver.ShellTitled("Timed"), nullptr) << "restarted at the second arrival";
    ShowMessageDialog(Message(4, "Timed", "t"), cArrival + TimeInterval(40 * cSecond));
    RemoveTimedoutMessageDialogs(cArrival + TimeInterval(100000 * cSecond));
    EXPECT_NE(driver.ShellTitled("Timed"), nullptr) << "no Timeout: it stays";
}

TEST_F(MessageDialogTest, ATimeoutBeyondTheTimeLineNeverWrapsIntoThePast) {
    MessageRequest request = Message(5, "Long", "l");
    request.m_timeout = TimeInterval(std::numeric_limits<int64_t>::max());
    ShowMessageDialog(request, cArrival);
    RemoveTimedoutMessageDialogs(cArrival + TimeInterval(1));
    EXPECT_NE(driver.ShellTitled("Long"), nullptr);
}

TEST_F(MessageDialogTest, CompletionTextsAreTranslatedAndOthersShownAsTheyCame) {
    const struct {
        bool completion;
        bool translated;
        const char* title;
        const char* text;
    } cases[] = {
        {true, false, "Tavrel notification:", "Action \"Patch {x} &amp; more\" has completed."},
        {true, true, "Mitteilung:", "Fertig: \"Patch {x} &amp; more\"!"},
        {false, true, "Patch {x} & more", "Body {actionTitle} {{b}}"},
    };
    const std::string translation =
        "Tavrel notification:\tMitteilung:\nAction \"{actionTitle}\" has completed.\tFertig: \"{actionTitle}\"!\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string pairs = c.translated ? translation : std::string();
        const FormatOverrideSet set(EncodingCast<UStringRef<UTF8>>(pairs));
        const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
        ShowMessageDialog(Message(6, "Patch {x} &amp; more", "Body {actionTitle} {{b}}", c.completion), cArrival);
        ASSERT_NE(driver.ShellTitled(c.title), nullptr);
        std::string expected = c.text;
        if (c.completion) expected.replace(expected.find("&amp;"), 5, "&");
        EXPECT_EQ(TextOf(c.title), expected);
        RemoveMessageDialog(6);
    }
}

TEST_F(MessageDialogTest, DismissingClosesOnlyItsDialogAndSendsAndQueuesNothing) {
    ShowMessageDialog(Message(1, "Keep", "k"), cArrival);
    ShowMessageDialog(Message(2, "Go", "g"), cArrival);
    DialogDriver::Press(DialogDriver::Find(driver.ShellTitled("Go"), "form.dismiss"));
    EXPECT_EQ(ShellCount(), 1u);
    EXPECT_NE(driver.ShellTitled("Keep"), nullptr);
    EXPECT_TRUE(DialogDriver::TakeCommands().empty());
    EXPECT_TRUE(ClientUIState::The().writeQ.IsEmpty());
}

// The real program: two dialogs, one replaced in place, a completion
// message, a 2-second Timeout, removal by the agent and a dismissal by
// xdotool that sends nothing; the title "Café" in the C locale is drawn
// with "?" and the program goes on.
TEST(MessageDialogProgram, ScenariosWithTheFakeAgent) {
    const std::string artefacts = RunDialogScenarios({"messages", "c-locale-title"});
    EXPECT_TRUE(std::filesystem::file_size(artefacts + "/message.png") > 0);
}

}  // namespace
