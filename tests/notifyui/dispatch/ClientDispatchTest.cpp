// The notification program's two passes with the real dialogs on an Xvfb
// server of the test's own (the dialog driver): the agent's documents go
// into the read queue as the pipe's reader would put them, and what the
// program sends is read back from the write queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../DialogDriver.h"
#include "formats/xml/XMLTreeParser.h"
#include "foundation/time/TimeObject.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dispatch/ClientMessages.h"
#include "notifyui/dispatch/UICommands.h"
#include "notifyui/frame/ActionDeadlines.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/text/UFormat.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"
#include "uilink/messages/ActionTaken.h"
#include "uilink/messages/RemindInterval.h"
#include "uilink/messages/RemindTime.h"

namespace {

using testsupport::EnvironmentVariableOverride;
using testsupport::TempDir;

// One document from the write queue, parsed. Message() is a reference into the heap tree behind
// document, so it survives a move of the Sent but not its end.
struct Sent {
    std::string root;
    std::unique_ptr<XMLElement> document;
    const XMLElement& Message() const { return document->m_children.at(0); }
    std::string Name() const { return EncodingCast<std::string>(Message().m_name.Ref()); }
};

// Every test gets a fresh state, temporary directory and display. Nothing runs by itself here: a
// test posts documents, calls the pass it wants to see and then looks at the state, the widgets or
// the write queue.
class ClientDispatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.Ready()) << "Xvfb or the display did not start"; }

    static void Post(const std::string& body) { DialogDriver::Post(body); }

    // The base directory is one level below the temporary one and does not exist yet, so the
    // initialization itself has to make it. The files come before the extra elements in the
    // document.
    std::string Initialization(const std::string& extra = "", const std::string& files = "") {
        return "<InitializationInfo><BaseDirectory>" + base.Path() + "/ui</BaseDirectory>" + files + extra +
               "</InitializationInfo>";
    }

    // The line break after the base64 text is part of the content, so decoding has to put up with
    // it for the tests to read back the plain file.
    static std::string SupportFile(const std::string& name, const std::string& base64) {
        return "<SupportFiles><FileName>" + name + "</FileName><Content>" + base64 + "\n</Content></SupportFiles>";
    }

    // The title is the same for each action, which is why the row checks compare with "t". The ID
    // is not made unique here; RemoveItemByKind posts 7 twice on purpose.
    static std::string Action(uint64_t id, const std::string& extra = "") {
        return "<ActionRequest><ID>" + std::to_string(id) + "</ID><Title>t</Title>" + extra + "</ActionRequest>";
    }

    // A failed ASSERT in here returns from this helper and not from the test body that called it.
    void Initialize() {
        Post(Initialization());
        ProcessMessagesFromClient();
        ASSERT_TRUE(ClientUIState::The().initialized);
        ProcessMessagesFromClient();  // the tick that handles what was deferred
    }

    // Empties the write queue, so each call gives what was sent since the one before. Tests that
    // look twice depend on this.
    std::vector<Sent> TakeSent() {
        std::deque<UIMessage> messages;
        ClientUIState::The().writeQ.ReadMessages(messages);
        std::vector<Sent> sent;
        for (UIMessage& message : messages) {
            Sent one;
            one.document = XMLTreeParser::Parse(message.text.Ref());
            EXPECT_TRUE(one.document);
            one.root = EncodingCast<std::string>(one.document->m_name.Ref());
            EXPECT_EQ(one.document->m_children.size(), 1u);
            sent.push_back(std::move(one));
        }
        return sent;
    }

    // Keeps the order of the pending list and its duplicates, so a comparison checks both.
    std::vector<uint64_t> PendingIds() const {
        std::vector<uint64_t> ids;
        for (const ActionRequest& action : ClientUIState::The().actions) ids.push_back(action.m_id);
        return ids;
    }

    // The rows of the request dialog's action list; none while it is not shown.
    std::vector<std::string> RequestRows() const {
        // Taken from the widgets and not from the state, so a dialog that was not refreshed after
        // a change shows up as a difference from PendingIds().
        Widget shell = driver.ShellTitled("Action Requests");
        if (!shell) return {};
        return DialogDriver::Rows(DialogDriver::ListIn(DialogDriver::Find(shell, "form.viewport")));
    }

    // Members are destroyed in reverse order: the driver goes first, while the state and the
    // directory still exist.
    TempDir base;
    ClientUIStateScope state;
    DialogDriver driver;
};

// The first pass has no InitializationInfo, so 1, the message request and 2 are held back. The
// second finds it in the middle of a document, and the third handles all that waited.
TEST_F(ClientDispatch, MessagesBeforeInitializationWaitForTheDisplayInArrivalOrder) {
    Post(Action(1));
    Post("<MessageRequest><ID>5</ID></MessageRequest>" + Action(2));
    ProcessMessagesFromClient();
    EXPECT_FALSE(IsActionRequestDialogShown()) << "no dialog before InitializationInfo";
    EXPECT_TRUE(PendingIds().empty());

    // Action 3 stands before the initialization in the same document and 4 behind it. Both have to
    // come out between 2 and 5, so the waiting messages keep one order across documents.
    Post(Action(3) + Initialization() + Action(4));
    Post(Action(5));
    ProcessMessagesFromClient();
    EXPECT_TRUE(ClientUIState::The().initialized);
    EXPECT_FALSE(IsActionRequestDialogShown()) << "the messages behind it wait for the next tick";

    ProcessMessagesFromClient();
    // The message request also has an ID of 5 but is no action, so 5 appears once, for the action
    // posted last.
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(IsActionRequestDialogShown());
    // The parentheses choose the constructor with a count: five rows, each "t".
    EXPECT_EQ(RequestRows(), (std::vector<std::string>(5, "t")));
}

// Both effects of the second document are looked for: its file must not appear and the interval
// must stay at the first one's 60 seconds, not 120. A message ignored in part would fail one of
// the two.
TEST_F(ClientDispatch, ASecondInitializationIsIgnoredAndWritesNothing) {
    Post(Initialization("<RemindInterval>PT60S</RemindInterval>", SupportFile("first.txt", "aGVsbG8=")));
    ProcessMessagesFromClient();
    ASSERT_TRUE(ClientUIState::The().initialized);
    EXPECT_EQ(testsupport::ReadWholeFile(base / "ui/first.txt"), "hello");
    struct stat status {};
    ASSERT_EQ(::stat((base / "ui").c_str(), &status), 0);
    // The mask leaves the permission bits, since st_mode also holds the file type.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "a missing base directory is made for its owner only";

    Post(Initialization("<RemindInterval>PT120S</RemindInterval>", SupportFile("second.txt", "aGVsbG8=")));
    ProcessMessagesFromClient();
    EXPECT_FALSE(testsupport::PathExists(base / "ui/second.txt"));
    EXPECT_EQ(ClientUIState::The().remindInterval.WholeSeconds(), 60);
}

// A refused name costs that one file: the initialization still succeeds, and kept.txt, the last in
// the document, is written.
TEST_F(ClientDispatch, SupportFileNamesStayInsideTheBaseDirectory) {
    const std::string files = SupportFile("", "aGVsbG8=") + SupportFile(".", "aGVsbG8=") +
                              SupportFile("..", "aGVsbG8=") + SupportFile("../escaped", "aGVsbG8=") +
                              SupportFile("a/b", "aGVsbG8=") + SupportFile("kept.txt", "aGVsbG8=");
    Post(Initialization("", files));
    ProcessMessagesFromClient();
    ASSERT_TRUE(ClientUIState::The().initialized);
    // The base directory is ui, so "../escaped" would land here, beside it.
    EXPECT_FALSE(testsupport::PathExists(base / "escaped"));
    EXPECT_FALSE(testsupport::PathExists(base / "ui/a"));
    EXPECT_EQ(testsupport::ReadWholeFile(base / "ui/kept.txt"), "hello");
    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs"}) EXPECT_FALSE(IsPlainFileName(name)) << name;
    // The length is given because a string made from the literal alone would end at the zero byte
    // and test just "a".
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
    // Two leading dots are no reason to refuse a name; ".." is refused as a whole name.
    EXPECT_TRUE(IsPlainFileName("..x"));
}

// Two ways to fail in one pass: the base directory is a regular file, or its parent is missing
// too. Neither may mark the program as initialized, so a later good document still counts.
TEST_F(ClientDispatch, AnInitializationThatFailsLeavesTheProgramWaiting) {
    testsupport::WriteWholeFile(base / "file", "x");
    Post("<InitializationInfo><BaseDirectory>" + base.Path() + "/file</BaseDirectory>" +
         SupportFile("a.txt", "aGVsbG8=") + "</InitializationInfo>" + Action(9));
    Post("<InitializationInfo><BaseDirectory>" + base.Path() + "/missing/deeper</BaseDirectory></InitializationInfo>");
    ProcessMessagesFromClient();
    EXPECT_FALSE(ClientUIState::The().initialized);
    // Action 9 came with the first failed document and has been waiting since; it becomes pending
    // once this initialization has succeeded.
    Initialize();
    ProcessMessagesFromClient();
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{9})) << "the failed document's other messages are kept";
}

// The unit that is lost differs: a text that cannot be parsed is lost whole, but in the third
// document just action 2 goes, for its unreadable deadline, and 3 beside it stays.
TEST_F(ClientDispatch, OneBadMessageDoesNotDropItsBatch) {
    Initialize();
    Post(Action(1));
    Post("not a document at all");
    Post(Action(2, "<Deadline>not a time</Deadline>") + Action(3));
    Post(Action(4));
    ProcessMessagesFromClient();
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{1, 3, 4}));
}

// The cases build on each other, as the pending list is not reset between them: a new case has to
// expect what the ones before it left over.
TEST_F(ClientDispatch, RemoveItemByKind) {
    Initialize();
    Post(Action(7) + Action(7) + Action(8));
    ProcessMessagesFromClient();
    struct Case {
        const char* type;
        // What is still pending after the case. "Action" takes away one of the two 7s, not both;
        // "All" then takes the other and leaves 8, so it means every kind of item with this ID and
        // not every item.
        std::vector<uint64_t> pending;
    } cases[] = {
        {"Offer", {7, 7, 8}},
        {"Message", {7, 7, 8}},
        // Two elements: the later text names no kind, so it stays "Message".
        {"Message</RemoveType><RemoveType>12a", {7, 7, 8}},
        {"Action", {7, 8}},
        {"All", {8}},
        {"Unknown", {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The type is pasted in as it is, which lets the third case close the element and open a
        // second one.
        Post(std::string("<RemoveItem><RemoveType>") + c.type + "</RemoveType><ID>7</ID></RemoveItem>");
        ProcessMessagesFromClient();
        EXPECT_EQ(PendingIds(), c.pending);
        EXPECT_EQ(RequestRows().size(), c.pending.size()) << "the dialog shows what is pending";
    }
}

// Start, end and deadline all lie in 2001. Quiet mode holds nevertheless until QuietModeEnd
// arrives, so it is the message and not the given end time that ends it here.
TEST_F(ClientDispatch, QuietModeDisablesTheShownDialogAndHoldsDeadlines) {
    Initialize();
    const std::string past = "<Deadline>Mon, 01 Jan 2001 00:00:00 +0000</Deadline><ForceRun>true</ForceRun>";
    Post("<QuietModeStart><StartTime>Mon, 01 Jan 2001 00:00:00 +0000</StartTime>"
         "<EndTime>Mon, 01 Jan 2001 01:00:00 +0000</EndTime></QuietModeStart>");
    ProcessMessagesFromClient();
    EXPECT_FALSE(IsActionRequestDialogShown());
    // This action is overdue and forced, so outside quiet mode the deadline check would send it at
    // once.
    Post(Action(1, past));
    ProcessMessagesFromClient();
    CheckActionDeadlines();
    EXPECT_TRUE(TakeSent().empty()) << "nothing is forced in quiet mode";

    // The second start meets a dialog that is already up: it has to stay shown and be disabled,
    // not hidden.
    Post("<QuietModeStart><StartTime>Mon, 01 Jan 2001 00:00:00 +0000</StartTime>"
         "<EndTime>Mon, 01 Jan 2001 01:00:00 +0000</EndTime></QuietModeStart>");
    ProcessMessagesFromClient();
    ASSERT_TRUE(IsActionRequestDialogShown());
    EXPECT_FALSE(IsActionRequestDialogEnabled());
    // The same form is asked again after quiet mode, so the dialog must not be built anew in
    // between.
    Widget form = DialogDriver::Find(driver.ShellTitled("Action Requests"), "form");
    EXPECT_FALSE(DialogDriver::Sensitive(DialogDriver::Find(form, "takeAllActions")));

    Post("<QuietModeEnd></QuietModeEnd>");
    ProcessMessagesFromClient();
    EXPECT_TRUE(IsActionRequestDialogEnabled());
    EXPECT_TRUE(DialogDriver::Sensitive(DialogDriver::Find(form, "takeAllActions")));
    // The deadline that was held is not lost: the first check after quiet mode sends the action
    // and removes it.
    CheckActionDeadlines();
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Name(), "ActionTaken");
    EXPECT_TRUE(PendingIds().empty());
}

// An action is forced when it has ForceRun and a deadline that has passed. 1 and 5 have both; 2
// lacks ForceRun, 3 is due in 240 seconds and 4 has no deadline, so these three stay.
TEST_F(ClientDispatch, ForcedDeadlines) {
    Initialize();
    // Read once and used for the deadlines and for the check, so the time spent on drawing the
    // dialog cannot change which actions are due.
    const Instant now = Instant::Now();
    auto deadline = [&](int64_t seconds) {
        return "<Deadline>" + std::string(TimeToText(now + TimeInterval::Seconds(seconds), TimeZone(0)).String()) +
               "</Deadline>";
    };
    Post(Action(1, deadline(-10) + "<ForceRun>true</ForceRun>") + Action(2, deadline(-10)) +
         Action(3, deadline(240) + "<ForceRun>true</ForceRun>") + Action(4, "<ForceRun>true</ForceRun>") +
         Action(5, deadline(-1) + "<ForceRun>true</ForceRun>"));
    ProcessMessagesFromClient();
    EXPECT_EQ(RequestRows().size(), 5u);
    CheckActionDeadlines(now);
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{2, 3, 4}));
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < sent.size(); ++i) {
        ActionTaken taken;
        // Given a parsed element, XMLSerialize fills the object from it.
        XMLSerialize(sent[i].Message(), taken);
        EXPECT_EQ(sent[i].root, "UIToClient");
        // Sent in the order of the pending list: 1, then 5.
        EXPECT_EQ(taken.m_id, i == 0 ? 1u : 5u);
        EXPECT_FALSE(taken.m_isCancel);
        EXPECT_FALSE(taken.m_isOffer);
    }
    EXPECT_EQ(RequestRows().size(), 3u) << "the dialog was refreshed";

    // A clock set back by an hour puts the deadline of 3 at 240 + 3600 = 3840 seconds ahead.
    // Nothing may be forced or dropped for that.
    CheckActionDeadlines(now - TimeInterval::Seconds(3600));
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{2, 3, 4}));
}

// Starts where the program is initialized, so a test can post actions and handle them in a single
// pass.
class UICommands : public ClientDispatch {
protected:
    void SetUp() override {
        ClientDispatch::SetUp();
        Initialize();
    }
    // The pass handles the whole queue, so commands a test queued earlier run first.
    void Run(UICommandType type, uint64_t id = 0, long minutes = 0, long long until = 0) {
        QueueCommand(type, id, minutes, until);
        ProcessMessagesFromUI();
    }
    // Empties the write queue like TakeSent() and also checks that nothing but ActionTaken was
    // sent.
    std::vector<uint64_t> TakenIds() {
        std::vector<uint64_t> ids;
        for (const Sent& sent : TakeSent()) {
            EXPECT_EQ(sent.root, "UIToClient");
            EXPECT_EQ(sent.Name(), "ActionTaken");
            ActionTaken taken;
            XMLSerialize(sent.Message(), taken);
            ids.push_back(taken.m_id);
        }
        return ids;
    }
};

// A snooze sends two messages, the moment and then the interval. With an until of 0 the minutes
// count from now; otherwise they count from until, and negative ones lie before it.
TEST_F(UICommands, SnoozeFromNowAndBeforeTheDeadline) {
    Post(Action(1));
    ProcessMessagesFromClient();
    // The command reads the clock itself, so its moment can just be bounded by readings before and
    // after it, each plus 3600 seconds.
    const Instant before = Instant::Now();
    Run(UICommandType::SnoozeActions, 0, 60, 0);
    const Instant after = Instant::Now();
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0].Name(), "RemindTime");
    RemindTime time;
    XMLSerialize(sent[0].Message(), time);
    const Instant moment(time.m_time);
    EXPECT_GE(moment.WholeSeconds(), (before + TimeInterval::Seconds(3600)).WholeSeconds());
    EXPECT_LE(moment.WholeSeconds(), (after + TimeInterval::Seconds(3600)).WholeSeconds());
    const XMLElement& text = sent[0].Message().m_children.at(0);
    // The raw text is searched because the parsed moment no longer tells in which zone it was
    // written.
    EXPECT_NE(std::string(text.m_text.begin(), text.m_text.end()).find("+0000"), std::string::npos) << "in UTC";
    ASSERT_EQ(sent[1].Name(), "RemindInterval");
    RemindInterval interval;
    XMLSerialize(sent[1].Message(), interval);
    EXPECT_EQ(interval.m_interval.WholeSeconds(), 3600);

    const long long deadline = 1900000000;
    // 15 minutes before the deadline: 1900000000 - 900 = 1899999100. The interval keeps its sign
    // and is sent as -900.
    Run(UICommandType::SnoozeActions, 0, -15, deadline);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    XMLSerialize(sent[0].Message(), time);
    EXPECT_EQ(Instant(time.m_time).WholeSeconds(), deadline - 900);
    XMLSerialize(sent[1].Message(), interval);
    EXPECT_EQ(interval.m_interval.WholeSeconds(), -900);
    EXPECT_EQ(ClientUIState::The().postponedTo.WholeSeconds(), deadline - 900);

    ClientUIState::The().actions.clear();
    Run(UICommandType::SnoozeActions, 0, 60, 0);
    EXPECT_TRUE(TakeSent().empty()) << "nothing pending, nothing postponed";
}

// Confirmations are asked one after another, and until the last is answered nothing is sent, not
// even action 1, which needs none.
TEST_F(UICommands, TakeAllAsksEveryConfirmationFirst) {
    const std::string confirm = "<PreActionMessage>sure?</PreActionMessage>";
    Post(Action(1) + Action(2, confirm) + Action(3, confirm));
    ProcessMessagesFromClient();
    // Disabled by hand, so that finding it enabled at the end proves that taking all the actions
    // did it.
    DisableActionRequestDialog();

    Run(UICommandType::TakeAllActions);
    EXPECT_TRUE(ClientUIState::The().takingAll) << "waiting for the confirmation of 2";
    EXPECT_TRUE(TakeSent().empty());
    Run(UICommandType::ConfirmOK, 2);
    EXPECT_TRUE(ClientUIState::The().takingAll) << "waiting for the confirmation of 3";
    EXPECT_TRUE(TakeSent().empty());
    Run(UICommandType::ConfirmOK, 3);
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(PendingIds().empty());
    EXPECT_TRUE(IsActionRequestDialogEnabled());
    // With no action left there is nothing to postpone, and the snooze button turns into a closing
    // one.
    EXPECT_EQ(DialogDriver::Label(DialogDriver::Find(driver.ShellTitled("Action Requests"), "form.snoozeButton")),
              "Close");

    Post(Action(1) + Action(2, confirm) + Action(3, confirm));
    ProcessMessagesFromClient();
    Run(UICommandType::TakeAllActions);
    // Declining 2 ends the whole take-all: 1 and 3 stay pending as well.
    Run(UICommandType::ConfirmCancel, 2);
    EXPECT_TRUE(TakeSent().empty()) << "declining one confirmation sends nothing";
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{1, 2, 3}));
    // The same command now means something else, because no take-all is running: it takes 2 alone
    // and not 1 or 3.
    Run(UICommandType::ConfirmOK, 2);
    EXPECT_EQ(TakenIds(), (std::vector<uint64_t>{2})) << "after the take-all ended, OK takes the one action";
}

// All seven commands run in one pass, and two of them send something: the cancel of 1 and the take
// of 3. Action 2 needs a confirmation first, so taking it sends nothing and it stays pending.
TEST_F(UICommands, SingleCommandsAndAFailingOneInTheirMidst) {
    Post(Action(1) + Action(2, "<PreActionMessage>sure?</PreActionMessage>") + Action(3));
    ProcessMessagesFromClient();
    // Hidden first, so that the check at the end depends on the last command of the queue.
    HideActionRequestDialog();
    QueueCommand(UICommandType::CancelAction, 1, 0, 0);
    QueueCommand(UICommandType::TakeAction, 2, 0, 0);
    // A value the enumeration does not name. The commands behind it must still run.
    QueueCommand(static_cast<UICommandType>(42), 3, 0, 0);
    QueueCommand(UICommandType::TakeAction, 3, 0, 0);
    // No such action is pending; this must send nothing.
    QueueCommand(UICommandType::TakeAction, 99, 0, 0);
    QueueCommand(UICommandType::ShowDetails, 2, 0, 0);
    QueueCommand(UICommandType::OpenRequestDialog, 0, 0, 0);
    ProcessMessagesFromUI();
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    ActionTaken first;
    XMLSerialize(sent[0].Message(), first);
    EXPECT_EQ(first.m_id, 1u);
    EXPECT_TRUE(first.m_isCancel);
    ActionTaken second;
    XMLSerialize(sent[1].Message(), second);
    EXPECT_EQ(second.m_id, 3u);
    EXPECT_FALSE(second.m_isCancel);
    EXPECT_EQ(PendingIds(), (std::vector<uint64_t>{2}));
    EXPECT_TRUE(IsActionRequestDialogShown()) << "OpenRequestDialog shows it again";
    EXPECT_EQ(RequestRows(), (std::vector<std::string>{"t"}));
}

// Translation files as the program loads them, in a locale generated for the
// test (LOCPATH) and in one that was never generated.
class Translations : public ClientDispatch {
protected:
    // The locale belongs to the whole process, so one set during a test would carry over into the
    // next.
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ClientDispatch::TearDown();
    }
    std::string Files() {
        // Both files translate "OK": by the results below, the brand's gives "BrandOK" and the
        // German one "Ja".
        return SupportFile("_brand.xlat", "T0sJQnJhbmRPSwo=") + SupportFile("de.xlat", "T0sJSmEK");
    }
    // The answer shows which translation file was asked first.
    static std::string Composed() { return MakeLocalString(UFormat("OK")).Text(); }
};

TEST_F(Translations, WithoutTheLocaleTheBrandFileIsLoadedOnce) {
    Post(Initialization("<UseLocale>false</UseLocale>", Files()));
    ProcessMessagesFromClient();
    ASSERT_TRUE(ClientUIState::The().initialized);
    // Both files were delivered, but without the locale the German one is not loaded.
    EXPECT_EQ(ClientUIState::The().formatFiles.size(), 1u);
    EXPECT_FALSE(ClientUIState::The().international);
    EXPECT_EQ(Composed(), "BrandOK");
}

TEST_F(Translations, GermanIsAskedBeforeTheBrand) {
    // Declared before the overrides, so the directory outlives the variable that points to it.
    TempDir locales;
    const testsupport::ProcessResult made =
        testsupport::RunCommand("localedef -i de_DE -f UTF-8 " + locales.Path() + "/de_DE.UTF-8 2>&1");
    // Not every machine has the sources localedef needs; that is no failure of the program.
    if (made.exitCode != 0) GTEST_SKIP() << "localedef failed: " << made.output;
    EnvironmentVariableOverride path("LOCPATH", locales.Path());
    // LC_ALL overrides the other locale variables, whatever the machine has set.
    EnvironmentVariableOverride all("LC_ALL", std::string("de_DE.UTF-8"));
    Post(Initialization("<UseLocale>true</UseLocale>", Files()));
    ProcessMessagesFromClient();
    ASSERT_TRUE(ClientUIState::The().initialized);
    EXPECT_TRUE(ClientUIState::The().international);
    EXPECT_EQ(ClientUIState::The().formatFiles.size(), 2u);
    EXPECT_EQ(Composed(), "Ja");
}

// The locale is asked for but cannot be set, so the outcome has to be that of UseLocale false: not
// international, and one file.
TEST_F(Translations, ALocaleNeverGeneratedCountsAsC) {
    EnvironmentVariableOverride all("LC_ALL", std::string("xx_YY.UTF-8"));
    Post(Initialization("<UseLocale>true</UseLocale>", Files()));
    ProcessMessagesFromClient();
    ASSERT_TRUE(ClientUIState::The().initialized);
    EXPECT_FALSE(ClientUIState::The().international);
    EXPECT_EQ(ClientUIState::The().formatFiles.size(), 1u);
}

}  // namespace
