// The details dialog driven in process on an Xvfb server of its own (the
// dialog driver), and every dialog's builder failing under a forced fault:
// the two error reports to the agent and the program's end with status 0.
#include <gtest/gtest.h>

#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>

#include "../DialogDriver.h"
#include "../DialogTestSupport.h"
#include "foundation/time/Instant.h"
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "uilink/messages/ActionRequest.h"
#include "uilink/messages/ClientUIErrorMessage.h"
#include "uilink/messages/MessageRequest.h"

namespace {

constexpr const char* cTitle = "Action Script Preview";

class ActionDetailsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start";
        // Action 5 has a preview with a quoted path and a line break, action 6 has none; the tests
        // tell the two apart by that text.
        AddPendingActions({"<ActionRequest><ID>5</ID><Title>Update</Title>"
                           "<Preview>copy {file} to &quot;C:\\x&quot;\nline two</Preview></ActionRequest>",
                           "<ActionRequest><ID>6</ID><Title>No preview</Title></ActionRequest>"});
    }

    // Declared before the driver, so it is built first and destroyed last: the driver opens the
    // display, hides the dialogs and closes the display while this state is still in force.
    ClientUIStateScope state;
    DialogDriver driver;
};

TEST_F(ActionDetailsDialogTest, WidgetTreeShowsThePreviewWithOKUnderItsRightEdge) {
    ShowActionDetailsDialog(5);
    Widget shell = driver.ShellTitled(cTitle);
    ExpectDialogShell(shell);
    KeepScreenshot(driver, shell, "details");
    Widget form = DialogDriver::Find(shell, "form");
    Widget text = DialogDriver::Find(shell, "form.actiondetails");
    Widget ok = DialogDriver::Find(shell, "form.ok");
    ASSERT_TRUE(form && text && ok);
    EXPECT_EQ(XtClass(form), formWidgetClass);
    EXPECT_EQ(XtClass(text), asciiTextWidgetClass);
    EXPECT_EQ(XtClass(ok), commandWidgetClass);
    // The XML entities come back as plain quotes, while the braces and the line break reach the
    // widget unchanged.
    EXPECT_EQ(DialogDriver::TextString(text), "copy {file} to \"C:\\x\"\nline two");
    EXPECT_EQ(DialogDriver::Width(text), 500);
    ExpectDialogText(text);
    EXPECT_EQ(DialogDriver::Label(ok), "OK");
    EXPECT_EQ(FromVert(ok), text);
    // The button is placed from the form's left side by the width left beside it. With a text 500
    // wide, a button 40 wide and a border of 1, the distance is 500 - 40 + 1 = 461.
    EXPECT_EQ(DialogDriver::HorizDistance(ok),
              DialogDriver::Width(text) - DialogDriver::Width(ok) + DialogDriver::BorderWidth(text));
}

TEST_F(ActionDetailsDialogTest, APreviewlessOrUnknownActionShowsAnEmptyText) {
    // Action 6 is pending without a preview, and 99 matches no pending action; both must still
    // open the dialog.
    for (const uint64_t id : {6u, 99u}) {
        SCOPED_TRACE(id);
        ShowActionDetailsDialog(id);
        Widget shell = driver.ShellTitled(cTitle);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(DialogDriver::TextString(DialogDriver::Find(shell, "form.actiondetails")), "");
        HideActionDetailsDialog();
        // Shells are looked up among the server's windows, so the waiting X events are handled
        // before the test expects the window to be gone.
        driver.Settle();
        EXPECT_EQ(driver.ShellTitled(cTitle), nullptr);
    }
}

// The second call comes while the dialog is open for action 6. Had it rebuilt or refilled the
// dialog, the preview of action 5 would appear in the text or a second shell would be counted.
TEST_F(ActionDetailsDialogTest, ASecondShowKeepsTheFirstActionAndOKQueuesDetailsClosed) {
    ShowActionDetailsDialog(6);
    Widget shell = driver.ShellTitled(cTitle);
    ShowActionDetailsDialog(5);
    EXPECT_EQ(driver.Shells().size(), 1u);
    EXPECT_EQ(DialogDriver::TextString(DialogDriver::Find(shell, "form.actiondetails")), "");
    DialogDriver::Press(DialogDriver::Find(shell, "form.ok"));
    driver.Settle();
    EXPECT_EQ(driver.ShellTitled(cTitle), nullptr);
    const std::vector<UICommand> commands = DialogDriver::TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].m_type, UICommandType::DetailsClosed);
    // The command carries no action: the ID is 0, not the 6 that was on show.
    EXPECT_EQ(commands[0].m_actionID, 0u);
    // Closed, it is built afresh for the next action.
    ShowActionDetailsDialog(5);
    EXPECT_NE(DialogDriver::TextString(DialogDriver::Find(driver.ShellTitled(cTitle), "form.actiondetails")), "");
}

// A plain test without the fixture, because FailingBuilder needs a test process with no display
// open, and the fixture's driver would hold one.
TEST(DialogBuildFailure, EachBuilderReportsCodeTwoTwiceAndTheProgramEndsWithZero) {
    const MessageRequest message = ReadClientMessage<MessageRequest>(
        "<MessageRequest><Title>t</Title><Message>m</Message><ID>1</ID></MessageRequest>");
    // The name serves twice: it selects the builder that is made to fail, and it is the debug
    // string expected in the report. The message is captured by reference, so it is declared ahead
    // of the table and outlives the calls.
    const struct Case {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"ActionDetailsDialog", [] { ShowActionDetailsDialog(1); }},
        {"ConfirmationDialog", [] { ShowConfirmationRequestDialog(1); }},
        {"MessageDialog", [&] { ShowMessageDialog(message); }},
        {"QuietModeDialog", [] { ShowQuietModeDialog(Instant(0), Instant(3600000000)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogDriver::FailedBuild report = DialogDriver::FailingBuilder(c.name, c.show);
        EXPECT_EQ(report.status, 0);
        ASSERT_EQ(report.documents.size(), 2u);
        // Both reports must be the same text, which is why parsing the first one is enough below.
        EXPECT_EQ(report.documents[0], report.documents[1]);
        const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(report.documents[0]));
        ASSERT_TRUE(root);
        ClientUIErrorMessage error;
        ASSERT_TRUE(ReadXMLMessage(*root, error));
        EXPECT_EQ(error.m_errorCode, 2u);
        EXPECT_EQ(error.m_debugString, c.name);
    }
}

}  // namespace
