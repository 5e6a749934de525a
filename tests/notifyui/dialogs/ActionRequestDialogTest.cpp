// The action request dialog, real widgets on an Xvfb server of the test's
// own: the agent's documents go through the message pass as the pipe's
// reader would hand them over, the dialog driver presses buttons, chooses
// rows and reads the widgets' resources back, and the UI commands the
// dialog queues are taken from the program's queue.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Viewport.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../DialogDriver.h"
#include "../DialogTestSupport.h"
#include "formats/xml/XMLTreeParser.h"
#include "foundation/time/TimeObject.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dispatch/ClientMessages.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"
#include "uilink/messages/ClientUIErrorMessage.h"

namespace {

using testsupport::TempDir;

// In seconds. Instant counts microseconds, so Deadline multiplies by a further 1000000.
constexpr int64_t cMinute = 60;

// Gives each test an initialized program with no pending action. A test sends agent documents
// through Send, acts on the widgets by their names below the form, and reads back resources or the
// queued commands. Widgets are looked up afresh at each use, so the helpers still work after a
// test has reset the dialog and had it built again.
class RequestDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start";
        Initialize();
    }

    static void Post(const std::string& body) { DialogDriver::Post(body); }

    // InitializationInfo, with a brand translation file of the given lines.
    void Initialize(const std::string& translations = "") {
        // With no translations the document carries no support file at all, rather than an empty
        // one.
        std::string files;
        if (!translations.empty()) {
            // The file travels as base64 inside the XML. Passing the text as an argument of '%s'
            // keeps printf from interpreting percent signs or backslashes in it, and -w0 keeps the
            // encoded text on one line.
            const testsupport::ProcessResult encoded =
                testsupport::RunCommand("printf '%s' " + testsupport::ShellQuote(translations) + " | base64 -w0");
            // A failed assertion here returns from Initialize alone. As it is a fatal failure
            // during SetUp, the test framework then skips the test body.
            ASSERT_EQ(encoded.exitCode, 0);
            files = "<SupportFiles><FileName>_brand.xlat</FileName><Content>" + encoded.output +
                    "\n</Content></SupportFiles>";
        }
        // The base directory lies inside the test's temporary directory, so each test has its own.
        Post("<InitializationInfo><BaseDirectory>" + base.Path() + "/ui</BaseDirectory>" + files +
             "<UseLocale>false</UseLocale></InitializationInfo>");
        // One pass must be enough to set the initialized flag. The second pass runs before the
        // test posts anything, so Send starts from a queue that has been worked through.
        ProcessMessagesFromClient();
        ASSERT_TRUE(ClientUIState::The().initialized);
        ProcessMessagesFromClient();
    }

    // Writes the instant as text in UTC (offset 0), whatever zone the test runs in: 1900000000
    // seconds become Instant(1900000000000000).
    static std::string Deadline(int64_t seconds) {
        return "<Deadline>" + std::string(TimeToText(Instant(seconds * 1000000), TimeZone(0)).String()) +
               "</Deadline>";
    }
    static int64_t Now() { return Instant::Now().WholeSeconds(); }

    // The title goes into the XML as it is, so a caller must pass text that needs no escaping. The
    // extra elements come after Cancellable, which lets a caller put a second Cancellable behind
    // the default true.
    static std::string Action(uint64_t id, const std::string& title, const std::string& extra = "") {
        return "<ActionRequest><ID>" + std::to_string(id) + "</ID><Title>" + title +
               "</Title><ShortDescription>about " + title + "</ShortDescription><Cancellable>true</Cancellable>" +
               extra + "</ActionRequest>";
    }

    // Posts the documents and runs the message pass, which shows the dialog.
    void Send(const std::string& body) {
        Post(body);
        ProcessMessagesFromClient();
    }

    // Finds the shell by its untranslated title and gives null when the dialog is hidden. A test
    // that translates the title has to look the shell up itself.
    Widget Shell() const { return driver.ShellTitled("Action Requests"); }
    Widget W(const std::string& name) const { return DialogDriver::Find(Shell(), "form." + name); }
    // The list has an empty name and no usable path, so it is reached through the viewport around
    // it. The same holds for the snooze list.
    Widget ActionList() const { return DialogDriver::ListIn(W("viewport")); }
    Widget SnoozeList() const { return DialogDriver::ListIn(W("snoozeViewport")); }
    std::string Label(const std::string& name) const { return DialogDriver::Label(W(name)); }
    bool Sensitive(const std::string& name) const { return DialogDriver::Sensitive(W(name)); }

    // A click on a row of the action list: the list highlights it and the
    // button release runs PostponeListSelect.
    void ClickRow(int row) {
        // The highlight is set before the action runs, which is the state a real press leaves for
        // the release. The snooze list is driven through its callbacks instead, with ChooseRow.
        XawListHighlight(ActionList(), row);
        DialogDriver::RunAction(ActionList(), "PostponeListSelect");
    }
    // Gives an empty string when no row is highlighted. A highlight beyond the last row makes at()
    // throw, which fails the test instead of reading outside the rows.
    std::string SnoozeRow() const {
        const int row = DialogDriver::Highlighted(SnoozeList());
        const std::vector<std::string> rows = DialogDriver::Rows(SnoozeList());
        return row < 0 ? "" : rows.at(static_cast<size_t>(row));
    }

    // Members are destroyed in reverse order: the driver hides the dialogs and closes the display
    // first, then the state goes, and the directory is removed last.
    TempDir base;
    ClientUIStateScope state;
    DialogDriver driver;
};

// Covers what is fixed when the dialog is built: widget classes, parents, sizes, the vertical
// order, the close protocol and the position. One titled action is enough to have the message pass
// show it.
TEST_F(RequestDialog, WidgetTreeTitleProtocolAndCentre) {
    Send(Action(1, "First"));
    ASSERT_TRUE(IsActionRequestDialogShown());
    Widget shell = Shell();
    ASSERT_NE(shell, nullptr) << "the shell's title is \"Action Requests\"";
    EXPECT_EQ(XtClass(shell), applicationShellWidgetClass);
    struct Node {
        const char* path;
        WidgetClass widgetClass;
        const char* parent;
    } tree[] = {
        {"form", formWidgetClass, ""},
        {"form.actiontitle", labelWidgetClass, "form"},
        {"form.actiondesc", asciiTextWidgetClass, "form"},
        {"form.actionListLabel", labelWidgetClass, "form"},
        {"form.viewport", viewportWidgetClass, "form"},
        {"form.takeAllActions", commandWidgetClass, "form"},
        {"form.takeActions", commandWidgetClass, "form"},
        {"form.cancelAction", commandWidgetClass, "form"},
        {"form.actionDetails", commandWidgetClass, "form"},
        {"form.snoozeLabel", labelWidgetClass, "form"},
        {"form.snoozeViewport", viewportWidgetClass, "form"},
        {"form.snoozeButton", commandWidgetClass, "form"},
    };
    for (const Node& node : tree) {
        SCOPED_TRACE(node.path);
        Widget widget = DialogDriver::Find(shell, node.path);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(XtClass(widget), node.widgetClass);
        // An empty parent name stands for the shell, which is where the form itself hangs.
        EXPECT_EQ(XtParent(widget), *node.parent ? DialogDriver::Find(shell, node.parent) : shell);
        EXPECT_TRUE(XtIsManaged(widget));
    }
    // The description's scrollbar drags with buttons 1 and 3, as in every dialog.
    ExpectDraggableScrollbar(DialogDriver::Find(shell, "form.actiondesc"));
    for (Widget list : {ActionList(), SnoozeList()}) {
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(XtName(list), "") << "both lists have the empty name";
        // XtGetValues copies as many bytes as the resource has to the address given, so the
        // variable types must match the resources: int for the column count, Boolean for the two
        // flags.
        int columns = 0;
        Boolean force = False;
        Boolean vertical = False;
        Arg args[3];
        XtSetArg(args[0], XtNdefaultColumns, &columns);
        XtSetArg(args[1], XtNforceColumns, &force);
        XtSetArg(args[2], XtNverticalList, &vertical);
        XtGetValues(list, args, 3);
        EXPECT_EQ(columns, 1);
        EXPECT_TRUE(force);
        EXPECT_TRUE(vertical);
    }
    EXPECT_EQ(XtParent(ActionList()), W("viewport"));
    EXPECT_EQ(XtParent(SnoozeList()), W("snoozeViewport"));

    // Creation resources that no update changes.
    EXPECT_EQ(DialogDriver::Width(W("actiontitle")), 500);
    EXPECT_EQ(DialogDriver::BorderWidth(W("actiontitle")), 0);
    EXPECT_EQ(DialogDriver::Width(W("actiondesc")), 500);
    EXPECT_EQ(Label("actionListLabel"), "Title  --  Deadline");
    EXPECT_EQ(Label("takeAllActions"), "Take All Actions");
    EXPECT_EQ(Label("actionDetails"), "Action Details");
    EXPECT_EQ(Label("snoozeLabel"), "Click Snooze to be reminded again:");
    // The Athena viewport names its scroll bar child "vertical", and the child exists only when
    // the viewport has a bar.
    Widget bar = DialogDriver::Find(W("viewport"), "vertical");
    ASSERT_NE(bar, nullptr) << "forceBars gives the list a scroll bar";
    // 485 is the description's 500 less 15, and the bar's width comes on top: with a bar 14 wide
    // the viewport must be 499.
    EXPECT_EQ(DialogDriver::Width(W("viewport")), 485 + DialogDriver::Width(bar))
        << "the list area keeps its width beside the bar";
    Widget snoozeBar = DialogDriver::Find(W("snoozeViewport"), "vertical");
    ASSERT_NE(snoozeBar, nullptr);
    EXPECT_EQ(DialogDriver::Width(W("snoozeViewport")), 400 + DialogDriver::Width(snoozeBar));
    // The chain fixes the rows of the layout. The four action buttons all hang below the viewport
    // and so share a row, and the snooze list and its button share the one below the snooze label.
    struct Chained {
        const char* widget;
        const char* above;
    } chain[] = {{"actiondesc", "actiontitle"},       {"actionListLabel", "actiondesc"},
                 {"viewport", "actionListLabel"},     {"takeAllActions", "viewport"},
                 {"takeActions", "viewport"},         {"cancelAction", "viewport"},
                 {"actionDetails", "viewport"},       {"snoozeLabel", "takeAllActions"},
                 {"snoozeViewport", "snoozeLabel"},   {"snoozeButton", "snoozeLabel"}};
    for (const Chained& link : chain) {
        SCOPED_TRACE(link.widget);
        Widget above = nullptr;
        Arg arg[1];
        XtSetArg(arg[0], XtNfromVert, &above);
        XtGetValues(W(link.widget), arg, 1);
        EXPECT_EQ(above, W(link.above));
    }
    Boolean caret = True;
    Arg arg[1];
    XtSetArg(arg[0], XtNdisplayCaret, &caret);
    XtGetValues(W("actiondesc"), arg, 1);
    EXPECT_FALSE(caret);

    // The window manager's close protocol, and the shell in the screen's middle.
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(ClientDisplay(), XtWindow(shell), &protocols, &count));
    ASSERT_EQ(count, 1);
    // With True the atom is only looked up and not created, so this gives None unless some client
    // has already registered the name on the server.
    EXPECT_EQ(protocols[0], XInternAtom(ClientDisplay(), "WM_DELETE_WINDOW", True));
    XFree(protocols);
    Dimension width = DialogDriver::Width(shell);
    Position x = 0;
    Position y = 0;
    Dimension height = 0;
    Arg place[3];
    XtSetArg(place[0], XtNx, &x);
    XtSetArg(place[1], XtNy, &y);
    XtSetArg(place[2], XtNheight, &height);
    XtGetValues(shell, place, 3);
    // 640 by 480 is the screen XvfbServer starts. The division drops half a pixel: a shell 501
    // wide stands at x = 69.
    EXPECT_EQ(x, (640 - width) / 2);
    EXPECT_EQ(y, (480 - height) / 2);

    // Shown again while shown: nothing changes, not the reminder interval either.
    ShowActionRequestDialog(false, TimeInterval::Seconds(6 * 24 * 3600));
    EXPECT_EQ(Shell(), shell);
    // In a newly shown dialog six days would pick "in 5 days", so the unchanged row proves that
    // the second call's interval was ignored.
    EXPECT_EQ(SnoozeRow(), "in 1 minute") << "the interval of the first showing (0) still picks the row";
}

// Follows the pending actions into the list's rows and the heading. An action with an empty title
// stays pending but gets no row, so the number of actions and the number of rows differ in every
// step here.
TEST_F(RequestDialog, RowsAndThePendingCount) {
    // Deadlines are shown in local time. The zone is fixed before the dialog is filled, and the
    // Python script is given the same zone, so the expected text is worked out independently of
    // the program's own formatting.
    const testsupport::TimeZoneOverride zone("UTC0");
    const int64_t deadline = 1900000000;
    const testsupport::ProcessResult python =
        testsupport::RunPython("notifyui/local_times.py", {"UTC0", std::to_string(deadline)});
    ASSERT_EQ(python.exitCode, 0);
    const std::string localTime = python.output.substr(0, python.output.find('\n'));

    // Four actions give three rows. The last title ends in one character of two UTF-8 bytes, which
    // must turn into a single question mark, not two.
    Send(Action(1, "Plain") + Action(2, "") + Action(3, "Timed", Deadline(deadline)) +
         Action(4, "Caf\xC3\xA9"));
    EXPECT_EQ(DialogDriver::Rows(ActionList()),
              (std::vector<std::string>{"Plain", "Timed  --  " + localTime, "Caf?"}))
        << "no row for the empty title; a title the C locale cannot hold is drawn with \"?\"";
    EXPECT_EQ(Label("actiontitle"), "There are 3 pending actions.") << "the rows are counted";

    struct Case {
        size_t rows;
        const char* text;
    } cases[] = {{1, "There is 1 pending action."}, {12, "There are 12 pending actions."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ClientUIState::The().actions.clear();
        // The untitled action 99 is added on purpose: with one titled action there are two
        // pending, yet the heading must say 1. The titled ones count up from ID 100, so no ID
        // occurs twice.
        std::string body = Action(99, "");
        for (size_t i = 0; i < c.rows; ++i) body += Action(100 + i, "row" + std::to_string(i));
        Send(body);
        EXPECT_EQ(DialogDriver::Rows(ActionList()).size(), c.rows);
        EXPECT_EQ(Label("actiontitle"), c.text);
    }
}

// Calls the show function directly, since here no document brings an action that would make the
// message pass show the dialog.
TEST_F(RequestDialog, WithNoPendingActionOnlyCloseIsSensitive) {
    ShowActionRequestDialog(false, TimeInterval());
    ASSERT_NE(Shell(), nullptr);
    EXPECT_EQ(Label("actiontitle"), "There are no pending actions.");
    EXPECT_EQ(DialogDriver::TextString(W("actiondesc")), "");
    EXPECT_EQ(Label("snoozeButton"), "Close");
    // With nothing pending the labels are singular; the plural forms belong to a dialog that has
    // actions but no selected row.
    EXPECT_EQ(Label("takeActions"), "Take Action");
    EXPECT_EQ(Label("cancelAction"), "Cancel Action");
    EXPECT_TRUE(Sensitive("snoozeButton"));
    for (const char* name : {"takeAllActions", "takeActions", "cancelAction", "actionDetails"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Sensitive(name));
    }
    EXPECT_FALSE(DialogDriver::Sensitive(SnoozeList()));
    // A widget that is managed but not mapped keeps its place in the form, so the button can be
    // invisible without the others moving.
    EXPECT_FALSE(DialogDriver::MappedWhenManaged(W("actionDetails"))) << "\"actionDetails\" is not shown";
    // The button that snoozes when actions are pending is the one that closes the empty dialog;
    // only its label differs.
    DialogDriver::Press(W("snoozeButton"));
    EXPECT_FALSE(IsActionRequestDialogShown()) << "Close dismisses the dialog";
}

// Goes from no selection through both rows to the buttons. The second row is left selected by the
// loop over the cases, and the button checks depend on that.
TEST_F(RequestDialog, LabelsAndSensitivityFollowTheSelection) {
    // Action 1 ends up with two Cancellable elements, true and then false. The expectations below
    // hold because the later one counts.
    Send(Action(1, "One", "<Cancellable>false</Cancellable>") + Action(2, "Two", "<Preview>script</Preview>"));
    // With no row selected, taking, cancelling and showing details have no target and are
    // insensitive, while taking all actions needs no selection.
    EXPECT_EQ(Label("takeActions"), "Take Actions");
    EXPECT_EQ(Label("cancelAction"), "Cancel Actions");
    EXPECT_FALSE(Sensitive("takeActions"));
    EXPECT_FALSE(Sensitive("cancelAction"));
    EXPECT_FALSE(Sensitive("actionDetails"));
    EXPECT_TRUE(Sensitive("takeAllActions"));
    EXPECT_TRUE(DialogDriver::MappedWhenManaged(W("actionDetails"))) << "some action has a preview";

    struct Case {
        int row;
        const char* title;
        bool cancellable;
        bool preview;
    } cases[] = {{0, "One", false, false}, {1, "Two", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ClickRow(c.row);
        EXPECT_EQ(Label("takeActions"), "Take Action");
        EXPECT_EQ(Label("cancelAction"), "Cancel Action");
        EXPECT_EQ(Label("actiontitle"), c.title);
        // rfind with position 0 tests only the start of the text: the short description and an
        // empty line. What follows it is left open.
        EXPECT_EQ(DialogDriver::TextString(W("actiondesc")).rfind(std::string("about ") + c.title + "\n\n", 0), 0u);
        EXPECT_TRUE(Sensitive("takeActions"));
        EXPECT_EQ(Sensitive("cancelAction"), c.cancellable);
        EXPECT_EQ(Sensitive("actionDetails"), c.preview);
    }

    struct Button {
        const char* name;
        UICommandType type;
    } buttons[] = {{"takeActions", UICommandType::TakeAction},
                   {"cancelAction", UICommandType::CancelAction},
                   {"actionDetails", UICommandType::ShowDetails},
                   {"takeAllActions", UICommandType::TakeAllActions}};
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        // Each press disables the whole dialog until its command has been carried out, so it is
        // enabled again before the next button. Without this the next press would meet a disabled
        // dialog.
        EnableActionRequestDialog();
        DialogDriver::Press(W(button.name));
        // Taking the commands empties the queue, so the count of one applies to this press alone.
        const std::vector<UICommand> commands = DialogDriver::TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].m_type, button.type);
        // Action 2 is the row still selected. Taking all actions concerns no single one and
        // carries 0.
        EXPECT_EQ(commands[0].m_actionID, button.type == UICommandType::TakeAllActions ? 0u : 2u);
        EXPECT_FALSE(IsActionRequestDialogEnabled());
        EXPECT_FALSE(Sensitive("takeAllActions")) << "disabled while the command is carried out";
        EXPECT_FALSE(DialogDriver::Sensitive(ActionList()));
    }
    // The last press left the dialog disabled. Had the click on row 0 been accepted, the heading
    // would now be "One".
    ClickRow(0);
    EXPECT_EQ(Label("actiontitle"), "Two") << "a click on the disabled dialog is ignored";
}

// The selection is a row number, not an action. With rows One, Two, Three and row 1 selected,
// removing action 1 leaves Two, Three, so row 1 is now Three. Removing action 3 leaves only row 0,
// and the selection is dropped.
TEST_F(RequestDialog, TheHighlightStaysOnItsRowNumber) {
    Send(Action(1, "One") + Action(2, "Two") + Action(3, "Three"));
    ClickRow(1);
    EXPECT_EQ(Label("actiontitle"), "Two");
    Send("<RemoveItem><RemoveType>Action</RemoveType><ID>1</ID></RemoveItem>");
    EXPECT_EQ(DialogDriver::Highlighted(ActionList()), 1);
    EXPECT_EQ(Label("actiontitle"), "Three") << "the row number is kept, so the next action is selected";
    Send("<RemoveItem><RemoveType>Action</RemoveType><ID>3</ID></RemoveItem>");
    EXPECT_EQ(Label("actiontitle"), "There is 1 pending action.") << "the rows shrank below the selection";
    EXPECT_EQ(Label("takeActions"), "Take Actions");
}

TEST_F(RequestDialog, ARowWhoseActionIsGoneCountsAsUnselected) {
    Send(Action(1, "One") + Action(2, "Two"));
    ClickRow(0);
    ASSERT_EQ(Label("actiontitle"), "One");
    // The pending actions change behind the rows' back (no update follows).
    ClientUIState::The().actions[0].m_id = 77;
    // The row was made for action 1, whose ID has just become 77, so the click finds no action for
    // it. The dialog falls back to the unselected state and still counts two pending actions.
    ClickRow(0);
    EXPECT_EQ(Label("actiontitle"), "There are 2 pending actions.");
    EXPECT_EQ(Label("takeActions"), "Take Actions");
    EXPECT_FALSE(Sensitive("takeActions"));
    // The highlight must go as well, otherwise the list would show a selection that the buttons do
    // not act on.
    EXPECT_EQ(DialogDriver::Highlighted(ActionList()), -1);
}

// A positive interval counts from now, a negative one back from the deadline. An interval without
// a row of its own falls to a shorter one: 180 minutes picks "in 2 hours", and six days the last
// row, "in 5 days". Zero picks "in 1 minute" even when there is a deadline.
TEST_F(RequestDialog, SnoozeRowsAndTheirDefault) {
    struct Case {
        int64_t remindMinutes;
        bool deadline;
        const char* row;
    } cases[] = {
        {0, false, "in 1 minute"},
        {5, false, "in 5 minutes"},
        {180, false, "in 2 hours"},
        {6 * 24 * 60, false, "in 5 days"},
        {-5, true, "5 minutes before deadline"},
        {-15, true, "15 minutes before deadline"},
        {0, true, "in 1 minute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A dialog already on show keeps the interval of its first showing, so each case needs the
        // dialog forgotten and built again.
        ResetActionRequestDialog();
        ClientUIState::The().actions.clear();
        Post(Action(1, "One", c.deadline ? Deadline(Now() + 3600) : ""));
        // Set between posting and the message pass, because that pass shows the dialog and the
        // default row is chosen then.
        ClientUIState::The().remindInterval = TimeInterval::Seconds(c.remindMinutes * cMinute);
        ProcessMessagesFromClient();
        const std::vector<std::string> rows = DialogDriver::Rows(SnoozeList());
        // A deadline adds two rows at the front, 15 and 5 minutes before it, to the 17 that count
        // from now. An hour ahead leaves room for both.
        ASSERT_EQ(rows.size(), c.deadline ? 19u : 17u);
        EXPECT_EQ(rows.front(), c.deadline ? "15 minutes before deadline" : "in 1 minute");
        EXPECT_EQ(rows.back(), "in 5 days");
        EXPECT_EQ(SnoozeRow(), c.row);
        EXPECT_TRUE(Sensitive("snoozeButton"));
    }
}

TEST_F(RequestDialog, ANearOrPassedDeadlineForbidsSnoozing) {
    // Four minutes ahead is closer than the shortest row before a deadline, five minutes; the
    // other case lies a minute in the past.
    for (const int64_t ahead : {int64_t{4 * cMinute}, int64_t{-cMinute}}) {
        SCOPED_TRACE(ahead);
        ResetActionRequestDialog();
        ClientUIState::The().actions.clear();
        // The first action has no deadline, so the list starts with 17 rows. The second brings
        // one, which would make it 19 if the rows were built anew; instead the list is made
        // insensitive with the rows it has.
        Send(Action(1, "One"));
        ASSERT_EQ(DialogDriver::Rows(SnoozeList()).size(), 17u);
        Send(Action(2, "Two", Deadline(Now() + ahead)));
        EXPECT_FALSE(Sensitive("snoozeButton"));
        EXPECT_FALSE(DialogDriver::Sensitive(SnoozeList()));
        EXPECT_EQ(DialogDriver::Rows(SnoozeList()).size(), 17u) << "the list keeps its rows";
        // The label stays "Snooze" although the button is insensitive: "Close" appears when no
        // action is pending, and here two are.
        EXPECT_EQ(Label("snoozeButton"), "Snooze");
    }
}

TEST_F(RequestDialog, SnoozingBeforeTheDeadlineAndTheDefaultRowComingBack) {
    // The second action has the earliest deadline, 7200 seconds ahead against 9000, and the third
    // has none. Neither the first action nor the last one could therefore supply the expected
    // value by chance.
    const int64_t early = Now() + 7200;
    // Must precede Send, which shows the dialog and fixes the default row.
    ClientUIState::The().remindInterval = TimeInterval::Seconds(5 * cMinute);
    Send(Action(1, "One", Deadline(Now() + 9000)) + Action(2, "Two", Deadline(early)) + Action(3, "Three"));
    ASSERT_EQ(SnoozeRow(), "in 5 minutes");
    // Row 6 is an arbitrary row other than the default, picked so that the click in the action
    // list has something to undo.
    DialogDriver::ChooseRow(SnoozeList(), 6);
    ClickRow(0);
    EXPECT_EQ(SnoozeRow(), "in 5 minutes") << "a click in the action list puts the default row back";

    // With a deadline, row 0 is 15 minutes before it and row 1 is 5 minutes before it.
    DialogDriver::ChooseRow(SnoozeList(), 1);
    ASSERT_EQ(SnoozeRow(), "5 minutes before deadline");
    DialogDriver::Press(W("snoozeButton"));
    EXPECT_FALSE(IsActionRequestDialogShown()) << "snoozing hides the dialog";
    const std::vector<UICommand> commands = DialogDriver::TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].m_type, UICommandType::SnoozeActions);
    EXPECT_EQ(commands[0].m_actionID, 0u);
    // Negative minutes mean before the deadline, so -5 only makes sense together with m_until
    // below.
    EXPECT_EQ(commands[0].m_minutes, -5);
    EXPECT_EQ(commands[0].m_until, static_cast<uint32_t>(early)) << "the earliest deadline in seconds since 1970";
}

TEST_F(RequestDialog, TheButtonRowsRightEdgesLineUp) {
    // The preview makes the details button visible, so all four action buttons take part in the
    // row.
    Send(Action(1, "One", "<Preview>p</Preview>"));
    // The outer right edge: X is the outer left corner and the width leaves out the border, which
    // therefore counts twice. At x = 400, 95 wide with a border of 1, the edge is at 497.
    const auto right = [&](const char* name) {
        return DialogDriver::X(W(name)) + DialogDriver::Width(W(name)) + 2 * DialogDriver::BorderWidth(W(name));
    };
    EXPECT_EQ(right("takeActions"), right("snoozeButton"));
    const int border = DialogDriver::BorderWidth(W("actiondesc"));
    const int description = DialogDriver::Width(W("actiondesc"));
    EXPECT_EQ(DialogDriver::HorizDistance(W("takeActions")),
              description - DialogDriver::Width(W("takeActions")) + border);
    // With a description 500 wide, a take button of 90, a cancel button of 100 and a border of 1,
    // the take button's distance is 411 and this one's is 305. The cancel button then ends at 407,
    // which leaves a gap of four borders.
    EXPECT_EQ(DialogDriver::HorizDistance(W("cancelAction")),
              description - DialogDriver::Width(W("cancelAction")) - DialogDriver::Width(W("takeActions")) -
                  5 * border);
    // From left to right the row is take all, details, cancel, take. Each comparison is strict, so
    // neighbours may not even touch.
    EXPECT_LT(right("cancelAction"), DialogDriver::X(W("takeActions")));
    EXPECT_LT(right("actionDetails"), DialogDriver::X(W("cancelAction")));
    EXPECT_LT(right("takeAllActions"), DialogDriver::X(W("actionDetails")));
}

// A translation that names a value the text does not have cannot be
// composed: the click that needs it leaves the dialog as it was, and the
// program runs on.
class RequestDialogFaultyTranslation : public RequestDialog {
protected:
    // Replaces the fixture's SetUp without calling it, because the program is to be initialized
    // once, with the translation file in place.
    void SetUp() override {
        ASSERT_TRUE(driver.Ready());
        // A translation line is the text, a tab and its replacement. This one replaces the heading
        // of a selected action.
        Initialize("{actionTitle}\t{noSuchValue}\n");
    }
};

TEST_F(RequestDialogFaultyTranslation, AClickThatCannotBeShownChangesNothing) {
    Send(Action(1, "One"));
    // The count heading is a different text and is not affected by the faulty line, so the dialog
    // opens normally; the fault takes effect when a row is selected.
    ASSERT_EQ(Label("actiontitle"), "There is 1 pending action.");
    ClickRow(0);
    EXPECT_EQ(Label("actiontitle"), "There is 1 pending action.");
    EXPECT_TRUE(IsActionRequestDialogShown());
}

// Works without the fixture, because the translations also change the title the fixture's Shell
// looks for, and because initialization and the first action are to arrive in one document.
TEST(RequestDialogTranslated, LongTranslatedLabelsWidenTheDialog) {
    TempDir base;
    ClientUIStateScope state;
    DialogDriver driver;
    ASSERT_TRUE(driver.Ready());
    // No row is selected in this test, so the plural button labels are the ones that need long
    // translations.
    const std::string translations =
        "Take All Actions\tTake every single one of the pending actions\n"
        "Take Actions\tTake the actions that are selected in the list\n"
        "Cancel Actions\tCancel the actions that are selected in the list\n"
        "Action Details\tShow the details of the selected action\n"
        "Action Requests\tDemandes d'action\n";
    const testsupport::ProcessResult encoded =
        testsupport::RunCommand("printf '%s' " + testsupport::ShellQuote(translations) + " | base64 -w0");
    ASSERT_EQ(encoded.exitCode, 0);
    DialogDriver::Post("<InitializationInfo><BaseDirectory>" + base.Path() +
                       "/ui</BaseDirectory><SupportFiles><FileName>_brand.xlat</FileName><Content>" + encoded.output +
                       "\n</Content></SupportFiles></InitializationInfo><ActionRequest><ID>1</ID><Title>t</Title>"
                       "<Preview>p</Preview></ActionRequest>");
    ProcessMessagesFromClient();
    ProcessMessagesFromClient();
    Widget shell = driver.ShellTitled("Demandes d'action");
    ASSERT_NE(shell, nullptr) << "the translated title";
    auto w = [&](const char* name) { return DialogDriver::Find(shell, std::string("form.") + name); };
    EXPECT_EQ(DialogDriver::Label(w("takeActions")), "Take the actions that are selected in the list");
    const int border = DialogDriver::BorderWidth(w("actiondesc"));
    // The row needs the four button widths and 20 borders. Widths adding up to 1050 with a border
    // of 1 give 1070; the description and the title are then 1069 wide.
    int needed = 20 * border;
    for (const char* name : {"takeAllActions", "takeActions", "cancelAction", "actionDetails"}) {
        needed += DialogDriver::Width(w(name));
    }
    // Guards the test itself: if the labels fitted into 500 pixels, the dialog would keep its
    // fixed width and the checks below would not be about widening.
    ASSERT_GT(needed, 500) << "the labels need more than the description's width";
    EXPECT_EQ(DialogDriver::Width(w("actiondesc")), needed - border);
    EXPECT_EQ(DialogDriver::Width(w("actiontitle")), needed - border);
    Widget bar = DialogDriver::Find(w("viewport"), "vertical");
    ASSERT_NE(bar, nullptr);
    // The same 15 pixels less than the text as in the 500 pixel layout, plus the bar: 1070 - 1 -
    // 15 + 14 = 1068 with a bar 14 wide.
    EXPECT_EQ(DialogDriver::Width(w("viewport")), needed - border - 15 + DialogDriver::Width(bar));
    // In the widened dialog the distance is taken from the needed width, not from the
    // description's, which is one border smaller. A button 280 wide stands at 1070 - 280 + 1 =
    // 791.
    EXPECT_EQ(DialogDriver::HorizDistance(w("takeActions")), needed - DialogDriver::Width(w("takeActions")) + border);
    EXPECT_EQ(DialogDriver::HorizDistance(w("snoozeButton")),
              needed - DialogDriver::Width(w("snoozeButton")) + border);
    EXPECT_GE(DialogDriver::Width(shell), needed) << "the dialog is wider than its fixed 500 pixels";
}

// A builder that fails tells the agent twice and ends the program with 0;
// the program runs in a child with its own display, as it would alone.
TEST(RequestDialogFailure, ABuilderThatFailsReportsTwiceThenTheProgramEnds) {
    // The show call runs in the child, so the program's end does not take the test with it. No
    // driver is created here, since no display may be open in the test process.
    const DialogDriver::FailedBuild failed = DialogDriver::FailingBuilder(
        "ActionRequestDialog", [] { ShowActionRequestDialog(false, TimeInterval()); });
    EXPECT_EQ(failed.status, 0);
    const std::vector<std::string>& documents = failed.documents;
    ASSERT_EQ(documents.size(), 2u);
    for (const std::string& document : documents) {
        const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(document));
        ASSERT_TRUE(root);
        // The reports travel from the program to the agent, so their root element differs from the
        // ClientToUI of the documents the other tests post.
        EXPECT_EQ(EncodingCast<std::string>(root->m_name.Ref()), "UIToClient");
        ClientUIErrorMessage error;
        ASSERT_TRUE(ReadXMLMessage(*root, error));
        EXPECT_EQ(error.m_errorCode, 2u);
        // The debug string is the name under which the fault was forced, so the agent can tell
        // which dialog failed.
        EXPECT_EQ(error.m_debugString, "ActionRequestDialog");
    }
}

}  // namespace
