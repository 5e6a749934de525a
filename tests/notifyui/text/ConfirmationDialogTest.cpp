// The confirmation dialog driven in process on an Xvfb server of its own
// (the dialog driver): its tree and layout, the action it keeps, the
// commands its buttons queue, and the message width that grows with a wide
// fixed sentence and never shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Label.h>

#include "../DialogDriver.h"
#include "../DialogTestSupport.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "notifyui/text/FormatOverrideScope.h"
#include "notifyui/text/FormatOverrideSet.h"
#include "support/FreshRun.h"
#include "uilink/messages/ActionRequest.h"

namespace {

constexpr const char* cTitle = "Confirmation Required";
constexpr const char* cSentence = "This action requires you to acknowledge the following confirmation message:";

class ConfirmationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start";
        AddPendingActions(
            {"<ActionRequest><ID>7</ID><Title>Restart {now}</Title>"
             "<PreActionMessage>Save your work &lt;first&gt;.</PreActionMessage></ActionRequest>",
             "<ActionRequest><ID>8</ID><Title>Other</Title><PreActionMessage>x</PreActionMessage></ActionRequest>"});
    }

    Widget Shell() const { return driver.ShellTitled(cTitle); }
    Widget Part(const char* name) const { return DialogDriver::Find(Shell(), std::string("form.") + name); }

    ClientUIStateScope state;
    DialogDriver driver;
};

TEST_F(ConfirmationDialogTest, WidgetTreeWithOKLeftOfCancelUnderTheTextsRightEdge) {
    ShowConfirmationRequestDialog(7);
    ExpectDialogShell(Shell());
    Widget title = Part("actiontitle");
    Widget sentence = Part("staticlabel");
    Widget text = Part("actionconfirmation");
    Widget cancel = Part("cancel");
    Widget ok = Part("ok");
    ASSERT_TRUE(title && sentence && text && cancel && ok);
    const struct {
        Widget widget;
        WidgetClass widgetClass;
        Widget above;
    } tree[] = {{title, labelWidgetClass, nullptr},
                {sentence, labelWidgetClass, title},
                {text, asciiTextWidgetClass, sentence},
                {cancel, commandWidgetClass, text},
                {ok, commandWidgetClass, text}};
    for (const auto& row : tree) {
        SCOPED_TRACE(XtName(row.widget));
        EXPECT_EQ(XtClass(row.widget), row.widgetClass);
        EXPECT_EQ(FromVert(row.widget), row.above);
    }
    for (Widget label : {title, sentence}) {
        EXPECT_EQ(DialogDriver::BorderWidth(label), 0);
        EXPECT_EQ(DialogDriver::Resource<XtJustify>(label, XtNjustify), XtJustifyLeft);
    }
    EXPECT_EQ(DialogDriver::Label(title), "Restart {now}");
    EXPECT_EQ(DialogDriver::Label(sentence), cSentence);
    EXPECT_EQ(DialogDriver::TextString(text), "Save your work <first>.");
    EXPECT_EQ(DialogDriver::Width(text), std::max<Dimension>(500, DialogDriver::Width(sentence)));
    ExpectDialogText(text);
    EXPECT_EQ(DialogDriver::Label(ok), "OK");
    EXPECT_EQ(DialogDriver::Label(cancel), "Cancel");
    const int width = DialogDriver::Width(text);
    const int border = DialogDriver::BorderWidth(text);
    EXPECT_EQ(DialogDriver::HorizDistance(cancel), width - DialogDriver::Width(cancel) + border);
    EXPECT_EQ(DialogDriver::HorizDistance(ok),
              width - DialogDriver::Width(ok) - DialogDriver::Width(cancel) - 5 * border);
    EXPECT_LT(DialogDriver::X(ok) + DialogDriver::Width(ok), DialogDriver::X(cancel)) << "OK stands left of Cancel";
}

TEST_F(ConfirmationDialogTest, EachButtonClosesAndQueuesItsCommandForTheFirstAction) {
    const struct {
        const char* button;
        UICommandType type;
    } cases[] = {{"ok", UICommandType::ConfirmOK}, {"cancel", UICommandType::ConfirmCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ShowConfirmationRequestDialog(7);
        // A second request while shown changes nothing: the first action stays.
        ShowConfirmationRequestDialog(8);
        EXPECT_EQ(driver.Shells().size(), 1u);
        EXPECT_EQ(DialogDriver::Label(Part("actiontitle")), "Restart {now}");
        DialogDriver::Press(Part(c.button));
        driver.Settle();
        EXPECT_EQ(Shell(), nullptr);
        const std::vector<UICommand> commands = DialogDriver::TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].m_type, c.type);
        EXPECT_EQ(commands[0].m_actionID, 7u);
    }
}

TEST_F(ConfirmationDialogTest, AnActionNoLongerPendingShowsEmptyTextsAndStillQueuesItsID) {
    ShowConfirmationRequestDialog(42);
    EXPECT_EQ(DialogDriver::Label(Part("actiontitle")), "");
    EXPECT_EQ(DialogDriver::TextString(Part("actionconfirmation")), "");
    DialogDriver::Press(Part("ok"));
    const std::vector<UICommand> commands = DialogDriver::TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].m_type, UICommandType::ConfirmOK);
    EXPECT_EQ(commands[0].m_actionID, 42u);
}

// The width is kept for the life of the process: the test runs in a
// process of its own, so that no earlier dialog has widened it.
TEST(ConfirmationDialogWidth, AWideFixedSentenceWidensThisAndEveryLaterDialog) {
    if (testsupport::RanInAFreshRun()) return;
    ClientUIStateScope state;
    DialogDriver driver;
    ASSERT_TRUE(driver.Ready());
    auto text = [&] { return DialogDriver::Find(driver.ShellTitled(cTitle), "form.actionconfirmation"); };
    auto sentence = [&] { return DialogDriver::Find(driver.ShellTitled(cTitle), "form.staticlabel"); };
    // The sentence translated: 100 characters are wider than 500 pixels in
    // any font the server has, 6 are narrower.
    const struct {
        std::string sentence;
        bool wider;
    } steps[] = {{"Short:", false}, {std::string(100, 'W'), true}, {"Short:", false}};
    Dimension width = 500;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sentence);
        const std::string translation = std::string(cSentence) + "\t" + step.sentence + "\n";
        const FormatOverrideSet set(EncodingCast<UStringRef<UTF8>>(translation));
        const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
        ShowConfirmationRequestDialog(1);
        ASSERT_EQ(DialogDriver::Label(sentence()), step.sentence);
        EXPECT_EQ(DialogDriver::Width(sentence()) > 500, step.wider);
        if (step.wider) width = DialogDriver::Width(sentence());
        EXPECT_EQ(DialogDriver::Width(text()), width) << "500 at first, then never narrower";
        HideConfirmationRequestDialog();
    }
    EXPECT_GT(width, 500);
}

// The real program: "Take All Actions" clicked by xdotool brings the
// confirmation of the action's pre-action message; nothing is sent until
// its OK, which takes the action.
TEST(ConfirmationDialogProgram, ScenarioWithTheFakeAgent) {
    RunDialogScenarios({"confirmation"});
}

}  // namespace
