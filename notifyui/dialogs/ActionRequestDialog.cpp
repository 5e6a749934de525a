/*
 * Runs the window that lists the pending actions and lets the user take, cancel, inspect or snooze
 * them. Everything it knows sits in one DialogState reached through S(): showing builds the
 * widgets once, and each update refills the rows, restores the selection and then rewrites texts,
 * buttons and snooze rows. The button callbacks carry nothing out themselves but queue a
 * UICommand. Those for actions disable the dialog first, which also suspends updates until
 * EnableActionRequestDialog; snoozing hides it instead. Widgets are given pointers into the
 * state's strings, so a text goes into the state before its widget sees it.
 */
#include "notifyui/dialogs/ActionRequestDialog.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Viewport.h>

#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/text/ActionRequestStore.h"
#include "notifyui/text/ActionSummary.h"
#include "notifyui/text/FormattedDates.h"
#include "notifyui/text/LocalizedStrings.h"
#include "notifyui/text/UFormat.h"
#include "notifyui/toolkit/ToolkitUtilities.h"

namespace {

// No pending action has the selected row's ID: the rows and the pending
// actions disagree. Caught where it is raised; the row counts as unselected.
ZIV_EXCEPTION_CLASS(NoSelectedAction, DebuggableException);

constexpr const char* cDialogName = "ActionRequestDialog";
// A deadline nearer than this leaves no time to snooze.
constexpr TimeInterval cSnoozeMargin = TimeInterval::Seconds(300);
// Stands until ShowActionRequestDialog stores the caller's interval.
constexpr TimeInterval cDefaultRemindInterval = TimeInterval::Seconds(300);
// Shared by the header and the rows, so both show title and deadline in the same form.
constexpr const char* cRowSeparator = "  --  ";
constexpr int64_t cMicrosecondsPerMinute = 60 * TimeInterval::cMicrosecondsPerSecond;

// The sign of minutes carries the meaning and goes unchanged into the queued command: 60 is an
// hour from now, -15 is a quarter of an hour before the earliest deadline.
struct SnoozeChoice {
    const char* english;
    int32_t minutes;
};

// The snooze rows in their order; the first two only while a deadline is pending.
constexpr SnoozeChoice cDeadlineChoices[] = {
    {"15 minutes before deadline", -15},
    {"5 minutes before deadline", -5},
};
// Keep the minutes rising, here and across the deadline rows placed in front (-15, -5, 1, 5, ...):
// DefaultSnoozeRow stops at the first row that is no improvement, so a row out of order could end
// its scan too early.
constexpr SnoozeChoice cChoices[] = {
    {"in 1 minute", 1},     {"in 5 minutes", 5},   {"in 10 minutes", 10}, {"in 15 minutes", 15},
    {"in 30 minutes", 30},  {"in 45 minutes", 45}, {"in 1 hour", 60},     {"in 2 hours", 120},
    {"in 4 hours", 240},    {"in 6 hours", 360},   {"in 8 hours", 480},   {"in 16 hours", 960},
    {"in 1 day", 1440},     {"in 2 days", 2880},   {"in 3 days", 4320},   {"in 4 days", 5760},
    {"in 5 days", 7200},
};

// A list's rows as the Athena list holds them: it keeps the pointer array
// and the texts, so both live here until the list is refilled.
struct ListRows {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;

    // The pointers are taken once the strings are in their final place, since a short string may
    // keep its characters inside the object itself. The previous pointers die here, so the caller
    // must follow with XawListChange before the list is drawn again.
    void Assign(std::vector<std::string> rows) {
        texts = std::move(rows);
        pointers.clear();
        for (const std::string& text : texts) pointers.push_back(text.c_str());
    }
};

// All null while no dialog exists; a non-null shell is what the other functions take as "shown".
struct Widgets {
    Widget shell = nullptr;
    Widget form = nullptr;
    Widget actionTitle = nullptr;
    Widget actionDescription = nullptr;
    Widget actionListLabel = nullptr;
    Widget viewport = nullptr;
    Widget actionList = nullptr;
    Widget takeAllActions = nullptr;
    Widget takeActions = nullptr;
    Widget cancelAction = nullptr;
    Widget actionDetails = nullptr;
    Widget snoozeLabel = nullptr;
    Widget snoozeViewport = nullptr;
    Widget snoozeList = nullptr;
    Widget snoozeButton = nullptr;
};

// The owned texts handed to the widgets: one slot per widget text, replaced
// only by the next text for the same widget.
struct Texts {
    // Filled by FetchTexts at each build, while the next line's slots are rewritten by updates.
    // The snooze button uses both: snooze for its first label, snoozeButton for the later ones.
    std::string title, takeAll, details, snoozeCaption, cancelActions, takeActions, snooze, listHeader;
    std::string actionTitle, description, snoozeButton, cancelAction, takeAction;
};

// Outlives the window: hiding clears the widgets alone, so the selected row and the enabled flag
// carry over to the next showing unless ResetActionRequestDialog replaces the whole state.
struct DialogState {
    Widgets w;
    Texts texts;
    ListRows rows;
    // Runs parallel to rows. Actions with an empty title get no row, so a row number must be
    // turned into an action through this ID and not used as an index into Actions().
    std::vector<uint64_t> rowIDs;
    uint32_t rowCount = 0;
    // -1 means that no row is selected.
    int32_t selectedRow = -1;
    std::vector<SnoozeChoice> snoozeChoices;
    ListRows snoozeRows;
    int32_t selectedSnooze = -1;
    bool actionSelected = false;
    bool noActionSelected = true;
    bool selectedCancellable = true;
    bool anyPreview = false;
    bool snoozeAllowed = true;
    bool anyDeadline = false;
    Instant earliestDeadline;
    TimeInterval remindInterval = cDefaultRemindInterval;
    // Kept apart from the shell: a window can be on screen yet disabled while a queued command is
    // being handled, and then neither updates nor row selections are processed.
    bool dialogEnabled = false;
};

DialogState& S() {
    static ProcessWide<DialogState> state;  // lives to program exit, no destructor under the pipe threads
    return *state;
}

const std::vector<ActionRequest>& Actions() { return ClientUIState::The().actions; }

// Resources of one widget as they are gathered for its creation or change.
class Resources {
public:
    // Returns the object itself so that calls chain; a temporary Resources lives to the end of the
    // full expression, which covers the closing Create or Apply that reads m_args.
    Resources& Set(const char* name, XtArgVal value) {
        m_args.push_back(ResourceValue(name, value));
        return *this;
    }
    // Stores just the pointer. The string has to stay alive and unchanged at least until Create or
    // Apply has run, which is why callers pass slots of DialogState.
    Resources& Text(const char* name, const std::string& text) {
        return Set(name, reinterpret_cast<XtArgVal>(text.c_str()));
    }
    Resources& International() { return Set(XtNinternational, ClientUIState::The().international); }
    Widget Create(const char* name, WidgetClass widgetClass, Widget parent) {
        return XtCreateManagedWidget(name, widgetClass, parent, m_args.data(), static_cast<Cardinal>(m_args.size()));
    }
    void Apply(Widget widget) { XtSetValues(widget, m_args.data(), static_cast<Cardinal>(m_args.size())); }

private:
    std::vector<Arg> m_args;
};

std::string Local(const AutoNullTerminated<char>& text) { return ControlLiteral(text); }

// The text moves into its slot before the widget gets a pointer to it, because the parameter
// itself is gone on return.
void SetLabel(Widget widget, std::string& slot, std::string text) {
    slot = std::move(text);
    Resources().Text(XtNlabel, slot).Apply(widget);
}

void SetSensitive(Widget widget, bool sensitive) { XtSetSensitive(widget, sensitive ? True : False); }

Dimension WidthOf(Widget widget) { return static_cast<Dimension>(WidgetWidth(widget)); }

void SetWidth(Widget widget, Dimension width) { Resources().Set(XtNwidth, width).Apply(widget); }

void TakeAllActionsCallback(Widget, XtPointer, XtPointer);
void ActionDetailsCallback(Widget, XtPointer, XtPointer);
void CancelActionCallback(Widget, XtPointer, XtPointer);
void TakeActionCallback(Widget, XtPointer, XtPointer);
void SnoozeListCallback(Widget, XtPointer, XtPointer);
void SnoozeCallback(Widget, XtPointer, XtPointer);
void PostponeListSelect(Widget, XEvent*, String*, Cardinal*);

void FetchTexts(Texts& texts) {
    texts.title = Local(LocalizedStrings::ActionRequestTitle());
    texts.takeAll = Local(LocalizedStrings::TakeAllActions());
    texts.details = Local(LocalizedStrings::ActionHistoryTitle());
    texts.snoozeCaption = Local(LocalizedStrings::SnoozeCaption());
    texts.cancelActions = ControlLiteral("Cancel Actions");
    texts.takeActions = ControlLiteral("Take Actions");
    texts.snooze = ControlLiteral("Snooze");
    texts.listHeader = ControlLiteral("Title") + ControlLiteral(cRowSeparator) + ControlLiteral("Deadline");
}

Widget AddButton(const char* name, const std::string& label, Widget form, XtCallbackProc callback,
                 const char* fromVert) {
    // Looks the upper neighbour up by name, so it must have been created already. A name that is
    // not found gives null, and the Athena form then places the button relative to its own top
    // edge.
    Widget above = XtNameToWidget(form, fromVert);
    Widget button = Resources()
                        .International()
                        .Text(XtNlabel, label)
                        .Set(XtNfromVert, reinterpret_cast<XtArgVal>(above))
                        .Create(name, commandWidgetClass, form);
    XtAddCallback(button, XtNcallback, callback, nullptr);
    return button;
}

// A viewport of the size below `above`, its vertical bar always shown,
// holding a nameless one-column list.
void AddScrolledList(const char* viewportName, Widget form, Widget above, int height, int width, Widget& viewport,
                     Widget& list) {
    viewport = Resources()
                   .International()
                   .Set(XtNfromVert, reinterpret_cast<XtArgVal>(above))
                   .Set(XtNheight, height)
                   .Set(XtNwidth, width)
                   .Set(XtNallowVert, True)
                   .Set(XtNforceBars, True)
                   .Create(viewportName, viewportWidgetClass, form);
    // An Athena list without an array shows its own name as its one row, so the empty name keeps
    // an unfilled list blank. Forcing one column keeps one item per line whatever the width.
    list = Resources()
               .International()
               .Set(XtNdefaultColumns, 1)
               .Set(XtNforceColumns, True)
               .Set(XtNverticalList, True)
               .Create("", listWidgetClass, viewport);
}

// Creates the widgets from top to bottom, since each is attached to one made before it: title,
// description, list header, action list, button row, then the snooze caption with its list and
// button.
void BuildWidgets(DialogState& s) {
    Widgets& w = s.w;
    w.shell = CreateDialogShell(s.texts.title.c_str());
    w.form = CreateDialogForm(w.shell);
    w.actionTitle = Resources()
                        .International()
                        .Set(XtNwidth, 500)
                        .Set(XtNborderWidth, 0)
                        .Set(XtNjustify, XtJustifyLeft)
                        .Create("actiontitle", labelWidgetClass, w.form);
    w.actionDescription = Resources()
                              .International()
                              .Set(XtNtype, XawAsciiString)
                              .Set(XtNwidth, 500)
                              .Set(XtNheight, 70)
                              .Set(XtNscrollVertical, XawtextScrollAlways)
                              .Set(XtNwrap, XawtextWrapWord)
                              .Set(XtNfromVert, reinterpret_cast<XtArgVal>(w.actionTitle))
                              .Set(XtNdisplayCaret, False)
                              .Create("actiondesc", asciiTextWidgetClass, w.form);
    w.actionListLabel = Resources()
                            .International()
                            .Set(XtNborderWidth, 0)
                            .Set(XtNfromVert, reinterpret_cast<XtArgVal>(w.actionDescription))
                            .Set(XtNvertDistance, 10)
                            .Text(XtNlabel, s.texts.listHeader)
                            .Create("actionListLabel", labelWidgetClass, w.form);
    AddScrolledList("viewport", w.form, w.actionListLabel, 100, 485, w.viewport, w.actionList);
    static XtActionsRec actions[] = {
        {const_cast<String>("PostponeListSelect"), PostponeListSelect},
        {const_cast<String>("Nothing"), nullptr},
    };
    // Runs at each build; Xt uses the latest registration of a name, so repeating it is harmless.
    // It has to come before the translations that name the action.
    XtAppAddActions(ClientAppContext(), actions, XtNumber(actions));
    // The order of the two actions matters: the list's own Notify settles which row is current,
    // and PostponeListSelect then asks the list for it.
    XtOverrideTranslations(w.actionList, XtParseTranslationTable("<Btn1Up>: Notify() PostponeListSelect()\n"));

    // The action row: "takeAllActions" at the left, the other three lined up
    // from the description's right edge leftwards.
    Dimension width = WidthOf(w.actionDescription);
    const Dimension border = static_cast<Dimension>(WidgetBorderWidth(w.actionDescription));
    w.takeAllActions = AddButton("takeAllActions", s.texts.takeAll, w.form, TakeAllActionsCallback, "viewport");
    w.takeActions = AddButton("takeActions", s.texts.takeActions, w.form, TakeActionCallback, "viewport");
    const Dimension takeWidth = WidthOf(w.takeActions);
    // The three place lambdas capture width by reference. Calling them again after width has grown
    // moves the buttons to the new right edge, so the same formulas serve both passes.
    auto placeTake = [&] { SetHorizontalDistance(w.takeActions, width - takeWidth + border); };
    placeTake();
    w.cancelAction = AddButton("cancelAction", s.texts.cancelActions, w.form, CancelActionCallback, "viewport");
    const Dimension cancelWidth = WidthOf(w.cancelAction);
    auto placeCancel = [&] { SetHorizontalDistance(w.cancelAction, width - cancelWidth - takeWidth - 5 * border); };
    placeCancel();
    w.actionDetails = AddButton("actionDetails", s.texts.details, w.form, ActionDetailsCallback, "viewport");
    const Dimension detailsWidth = WidthOf(w.actionDetails);
    auto placeDetails = [&] {
        SetHorizontalDistance(w.actionDetails, width - cancelWidth - takeWidth - detailsWidth - 11 * border);
    };
    placeDetails();
    const Dimension takeAllWidth = WidthOf(w.takeAllActions);
    // Added up in 32 bits, as Dimension is a 16-bit type. With border 1 and widths 180 (take all),
    // 150 (details), 140 (cancel) and 120 (take), 610 are needed. A width of 500 then grows to
    // 610, and the distances become 491 for take, 345 for cancel and 189 for details, which clears
    // the 180 of the left button.
    const uint32_t needed = uint32_t{takeAllWidth} + detailsWidth + cancelWidth + takeWidth + 20u * border;
    if (needed > width) {
        width = static_cast<Dimension>(needed);
        placeTake();
        placeCancel();
        placeDetails();
        SetWidth(w.actionTitle, static_cast<Dimension>(width - border));
        SetWidth(w.actionDescription, static_cast<Dimension>(width - border));
        SetWidth(w.viewport, static_cast<Dimension>(width - border - 15));
    }
    XawFormDoLayout(w.form, True);

    w.snoozeLabel = Resources()
                        .International()
                        .Set(XtNborderWidth, 0)
                        .Set(XtNfromVert, reinterpret_cast<XtArgVal>(w.takeAllActions))
                        .Text(XtNlabel, s.texts.snoozeCaption)
                        .Create("snoozeLabel", labelWidgetClass, w.form);
    AddScrolledList("snoozeViewport", w.form, w.snoozeLabel, 40, 400, w.snoozeViewport, w.snoozeList);
    XtAddCallback(w.snoozeList, XtNcallback, SnoozeListCallback, nullptr);
    // Attached below the caption, not below the snooze list, so that the button stands beside the
    // list at the same height.
    w.snoozeButton = AddButton("snoozeButton", s.texts.snooze, w.form, SnoozeCallback, "snoozeLabel");
    SetHorizontalDistance(w.snoozeButton, width - WidthOf(w.snoozeButton) + border);
}

// The viewport keeps its list area's width beside its scroll bar.
void WidenBesideScrollbar(Widget viewport) {
    // The Athena viewport names its vertical bar "vertical". Without a bar there is nothing to
    // make room for and the width stays.
    Widget bar = XtNameToWidget(viewport, "vertical");
    if (!bar) return;
    const Dimension total = static_cast<Dimension>(WidthOf(bar) + WidthOf(viewport));
    // Taken out of the form's layout while its width changes; managing it again makes the form lay
    // it out with the new width. A viewport of 485 with a bar of 14 becomes 499.
    XtUnmanageChild(viewport);
    SetWidth(viewport, total);
    XtManageChild(viewport);
}

void BindScrollbars(const Widgets& w) {
    if (Widget bar = XtNameToWidget(w.viewport, "vertical")) OverrideScrollbarTranslations(bar);
    ScrollSelectedItemIntoView(w.viewport, w.actionList);
    if (Widget bar = XtNameToWidget(w.snoozeViewport, "vertical")) OverrideScrollbarTranslations(bar);
    ScrollSelectedItemIntoView(w.snoozeViewport, w.snoozeList);
    // The text widget is no composite: its scrollbar is found among its children.
    if (Widget bar = VerticalScrollbarOf(w.actionDescription)) OverrideScrollbarTranslations(bar);
}

void BuildActionRequestDialog() {
    DialogState& s = S();
    CheckDialogBuildFault(cDialogName);
    // Must precede BuildWidgets, which passes pointers into these strings.
    FetchTexts(s.texts);
    BuildWidgets(s);
    XtRealizeWidget(s.w.shell);
    // Both viewports get their final width before the shell is placed, because widening them can
    // change the size of the whole window.
    WidenBesideScrollbar(s.w.viewport);
    WidenBesideScrollbar(s.w.snoozeViewport);
    PlaceDialogShell(s.w.shell);
    BindScrollbars(s.w);
    // Set even if an earlier dialog was hidden while disabled; otherwise the update that follows
    // in ShowActionRequestDialog would return without filling anything.
    s.dialogEnabled = true;
}

void FillActionList(DialogState& s) {
    // The list stays unmanaged from here until its new array is in place, as Assign below frees
    // the texts its old array points to.
    XtUnmanageChild(s.w.actionList);
    std::vector<std::string> texts;
    s.rowIDs.clear();
    texts.reserve(Actions().size());
    s.rowIDs.reserve(Actions().size());
    for (const ActionRequest& action : Actions()) {
        std::string row = MakeLocalString(action.m_title).Text();
        // Skips text and ID together, which keeps both vectors in step. A deadline that cannot be
        // written as text drops just the separator and date from the row.
        if (row.empty()) continue;
        const NullOr<Instant> deadline = action.Deadline();
        if (!deadline.IsNull()) {
            const std::string when = MakeLocalString(UnixPlatform::FormattedLocalTime(deadline.Value())).Text();
            if (!when.empty()) row += cRowSeparator + when;
        }
        texts.push_back(std::move(row));
        s.rowIDs.push_back(action.m_id);
    }
    s.rows.Assign(std::move(texts));
    s.rowCount = static_cast<uint32_t>(s.rows.texts.size());
    // With no rows a null array is passed, since data() of an empty vector points to nothing
    // usable. The zero leaves measuring the longest row to the list.
    XawListChange(s.w.actionList, s.rowCount ? s.rows.pointers.data() : nullptr, static_cast<int>(s.rowCount), 0,
                  True);
    XtManageChild(s.w.actionList);
}

void RestoreActionSelection(DialogState& s) {
    // The cast covers both ends of the range: -1 becomes 4294967295 and stays unselected, while a
    // row beyond a list that has shrunk is dropped. Row 0 of an empty list is dropped too, because
    // 0 >= 0.
    if (static_cast<uint32_t>(s.selectedRow) >= s.rowCount) s.selectedRow = -1;
    if (s.selectedRow == -1) return;
    XawListHighlight(s.w.actionList, s.selectedRow);
    ScrollSelectedItemIntoView(s.w.viewport, s.w.actionList);
}

const ActionRequest& FindSelectedAction(const DialogState& s) {
    // Needs a selected row; at() throws std::out_of_range for -1. The reference returned points
    // into the program's action vector, so it must be used before that vector changes.
    const uint64_t id = s.rowIDs.at(static_cast<size_t>(s.selectedRow));
    for (const ActionRequest& action : Actions()) {
        if (action.m_id == id) return action;
    }
    throw NoSelectedAction();
}

// Derives the flags afresh from the selection and the pending actions. The row number must have
// been checked by RestoreActionSelection beforehand, since rowIDs is indexed here without a range
// check.
void ComputeActionRequestDialogState(DialogState& s) {
    s.actionSelected = s.selectedRow != -1;
    s.noActionSelected = !s.actionSelected;
    s.selectedCancellable = true;
    s.anyPreview = false;
    s.snoozeAllowed = true;
    const Instant now = Instant::Now();
    if (s.actionSelected) {
        const uint64_t id = s.rowIDs[static_cast<size_t>(s.selectedRow)];
        for (const ActionRequest& action : Actions()) {
            if (action.m_id != id) continue;
            if (!action.m_cancellable) s.selectedCancellable = false;
            break;
        }
    }
    s.anyDeadline = false;
    // Starts at the latest instant so that the first deadline found replaces it. Without deadlines
    // it stays there, and anyDeadline tells the two cases apart.
    s.earliestDeadline = Instant::Latest();
    for (const ActionRequest& action : Actions()) {
        const NullOr<Instant> deadline = action.Deadline();
        if (!deadline.IsNull()) {
            s.anyDeadline = true;
            if (deadline.Value() < s.earliestDeadline) s.earliestDeadline = deadline.Value();
            // One near deadline blocks snoozing for all actions, including one already past. At
            // 12:00:00 a deadline of 12:04:59 blocks it, while 12:05:00 does not.
            if (deadline.Value() < now + cSnoozeMargin) s.snoozeAllowed = false;
        }
        if (!action.m_preview.IsNull()) s.anyPreview = true;
    }
}

// The callers pass the number of rows, so actions left out of the list for want of a title are not
// counted.
std::string PendingCountText(uint32_t count) {
    if (count == 0) return ControlLiteral("There are no pending actions.");
    if (count == 1) return ControlLiteral("There is 1 pending action.");
    const AutoUString<UTF8> number = UnixPlatform::FormattedNumber(count);
    return MakeLocalString(AppendArgument(UFormat("There are {x} pending actions."), number)).Text();
}

void SetDescription(DialogState& s, std::string text) {
    s.texts.description = std::move(text);
    Resources().Text(XtNstring, s.texts.description).Apply(s.w.actionDescription);
}

void ShowNoActions(DialogState& s) {
    Widgets& w = s.w;
    // The snooze button doubles as the way out: with no actions pending, SnoozeCallback hides the
    // dialog when it is pressed.
    SetLabel(w.snoozeButton, s.texts.snoozeButton, ControlLiteral("Close"));
    SetSensitive(w.snoozeButton, true);
    SetSensitive(w.snoozeList, false);
    SetLabel(w.cancelAction, s.texts.cancelAction, ControlLiteral("Cancel Action"));
    SetSensitive(w.cancelAction, false);
    SetSensitive(w.actionDetails, false);
    // Unmapped but still managed: the button disappears while the form keeps its place in the row.
    Resources().Set(XtNmappedWhenManaged, False).Apply(w.actionDetails);
    SetSensitive(w.takeAllActions, false);
    SetLabel(w.takeActions, s.texts.takeAction, ControlLiteral("Take Action"));
    SetSensitive(w.takeActions, false);
    SetLabel(w.actionTitle, s.texts.actionTitle, PendingCountText(s.rowCount));
    SetDescription(s, ControlLiteral(""));
}

void ShowSelectedAction(DialogState& s, const ActionRequest& action) {
    Widgets& w = s.w;
    SetLabel(w.takeActions, s.texts.takeAction, ControlLiteral("Take Action"));
    SetLabel(w.cancelAction, s.texts.cancelAction, ControlLiteral("Cancel Action"));
    SetLabel(w.actionTitle, s.texts.actionTitle,
             MakeLocalString(AppendArgument(UFormat("{actionTitle}"), action.m_title.Ref())).Text());
    const AutoUString<UTF8> summary = ActionSummary(action);
    SetDescription(s, MakeLocalString(AppendArgument(
                                          AppendArgument(UFormat("{actionDescription}\n\n{actionSummary}"),
                                                         action.m_shortDescription.Ref()),
                                          summary))
                          .Text());
    // The button is visible as soon as some pending action has a preview, but it can be pressed
    // only if the selected one does.
    SetSensitive(w.actionDetails, !action.m_preview.IsNull());
}

void ShowAllActions(DialogState& s) {
    Widgets& w = s.w;
    SetSensitive(w.actionDetails, false);
    SetLabel(w.takeActions, s.texts.takeAction, ControlLiteral("Take Actions"));
    SetLabel(w.cancelAction, s.texts.cancelAction, ControlLiteral("Cancel Actions"));
    SetLabel(w.actionTitle, s.texts.actionTitle, PendingCountText(s.rowCount));
    // A temporary store and the full set of IDs let ActionSummary describe all pending actions
    // together. Actions without a title are included here although they have no row.
    ActionRequestStore store;
    store.UpdateActions(Actions());
    std::set<uint64_t> ids;
    for (const ActionRequest& action : Actions()) ids.insert(action.m_id);
    SetDescription(s, MakeLocalString(ActionSummary(ids, store, true)).Text());
}

// The default row is the first one nearest to the reminder interval; the
// scan ends at the first row that is not nearer than the best so far.
int32_t DefaultSnoozeRow(const std::vector<SnoozeChoice>& choices, TimeInterval remindInterval) {
    // For an interval of 5 minutes and the rows -15, -5, 1, 5, 10 the differences are 20, 10, 4, 0
    // and 5 minutes: the scan stops at 10 and returns row 3, "in 5 minutes". An empty table gives
    // 0.
    int64_t best = std::numeric_limits<int64_t>::max();
    int32_t selected = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
        // Widened before multiplying: 7200 minutes are 432,000,000,000 microseconds, far beyond 32
        // bits.
        const int64_t minutes = int64_t{choices[i].minutes} * cMicrosecondsPerMinute;
        const int64_t difference = std::llabs(remindInterval.Microseconds() - minutes);
        // A tie ends the scan as well, so the earlier row wins: 3 minutes lies 2 from both "in 1
        // minute" and "in 5 minutes" and picks the former.
        if (difference >= best) break;
        best = difference;
        selected = static_cast<int32_t>(i);
    }
    return selected;
}

void FillSnoozeList(DialogState& s) {
    // The old rows stay in view; the caller has already made the list and its button insensitive.
    if (!s.snoozeAllowed) return;
    s.snoozeChoices.clear();
    if (s.anyDeadline) s.snoozeChoices.assign(std::begin(cDeadlineChoices), std::end(cDeadlineChoices));
    s.snoozeChoices.insert(s.snoozeChoices.end(), std::begin(cChoices), std::end(cChoices));
    // Recomputed at each refill, so an update or a click on an action row puts the snooze
    // selection back to the default.
    s.selectedSnooze = DefaultSnoozeRow(s.snoozeChoices, s.remindInterval);
    XtUnmanageChild(s.w.snoozeList);
    std::vector<std::string> texts;
    for (const SnoozeChoice& choice : s.snoozeChoices) texts.push_back(ControlLiteral(choice.english));
    s.snoozeRows.Assign(std::move(texts));
    const int count = static_cast<int>(s.snoozeRows.pointers.size());
    XawListChange(s.w.snoozeList, count ? s.snoozeRows.pointers.data() : nullptr, count, 0, True);
    XtManageChild(s.w.snoozeList);
    XawListHighlight(s.w.snoozeList, s.selectedSnooze);
    ScrollSelectedItemIntoView(s.w.snoozeViewport, s.w.snoozeList);
}

void UpdateActionDescription(DialogState& s) {
    Widgets& w = s.w;
    if (Actions().empty()) return ShowNoActions(s);
    SetLabel(w.snoozeButton, s.texts.snoozeButton, ControlLiteral("Snooze"));
    SetSensitive(w.takeAllActions, true);
    // Comes before everything that reads the flags: the visibility of the details button, the
    // choice between one action and all, and the sensitivities at the end.
    ComputeActionRequestDialogState(s);
    Resources().Set(XtNmappedWhenManaged, s.anyPreview).Apply(w.actionDetails);
    const ActionRequest* selected = nullptr;
    if (s.actionSelected) {
        try {
            selected = &FindSelectedAction(s);
        } catch (const NoSelectedAction&) {
            // The rows and the pending actions disagree: the row counts as
            // unselected rather than ending the program inside a callback.
            s.selectedRow = -1;
            XawListUnhighlight(w.actionList);
            // The flags were computed for the row just dropped; without a second pass
            // actionSelected would still be true and the take button would be enabled.
            ComputeActionRequestDialogState(s);
        }
    }
    if (selected) {
        ShowSelectedAction(s, *selected);
    } else {
        ShowAllActions(s);
    }
    // Set after the texts because the conditions are the same for both views: taking needs a
    // selected row, and cancelling also needs that action to allow it.
    SetSensitive(w.takeActions, s.actionSelected);
    SetSensitive(w.snoozeButton, s.snoozeAllowed);
    SetSensitive(w.snoozeList, s.snoozeAllowed);
    SetSensitive(w.cancelAction, s.actionSelected && s.selectedCancellable);
    FillSnoozeList(s);
}

void QueueForSelectedRow(UICommandType type) {
    DialogState& s = S();
    if (s.selectedRow == -1) return;
    const uint64_t id = s.rowIDs[static_cast<size_t>(s.selectedRow)];
    // Disabled before queueing, so a second click cannot queue the same action again. The dialog
    // stays that way until EnableActionRequestDialog is called.
    DisableActionRequestDialog();
    QueueCommand(type, id, 0, 0);
}

void TakeAllActionsCallback(Widget, XtPointer, XtPointer) {
    DisableActionRequestDialog();
    QueueCommand(UICommandType::TakeAllActions, 0, 0, 0);
}
void ActionDetailsCallback(Widget, XtPointer, XtPointer) { QueueForSelectedRow(UICommandType::ShowDetails); }
void CancelActionCallback(Widget, XtPointer, XtPointer) { QueueForSelectedRow(UICommandType::CancelAction); }
void TakeActionCallback(Widget, XtPointer, XtPointer) { QueueForSelectedRow(UICommandType::TakeAction); }

void SnoozeListCallback(Widget, XtPointer, XtPointer callData) {
    const auto* chosen = static_cast<const XawListReturnStruct*>(callData);
    // Copies the index out at once, as the structure belongs to the list and is valid just for
    // this call.
    if (chosen) S().selectedSnooze = chosen->list_index;
}

void SnoozeCallback(Widget, XtPointer, XtPointer) {
    DialogState& s = S();
    const int32_t chosen = s.selectedSnooze;
    // The initial -1 fails this test, so nothing is queued before the snooze list has been filled
    // once.
    if (chosen >= 0 && static_cast<size_t>(chosen) < s.snoozeChoices.size()) {
        const int32_t minutes = s.snoozeChoices[static_cast<size_t>(chosen)].minutes;
        // Matters for the negative choices, which count back from this deadline. Those rows are
        // added when a deadline is pending; "in 1 hour" sends 60, which counts from now.
        const uint32_t until = static_cast<uint32_t>(s.earliestDeadline.WholeSeconds());
        HideActionRequestDialog();
        QueueCommand(UICommandType::SnoozeActions, 0, minutes, until);
    }
    // Serves the button while it reads "Close". If the branch above has hidden the dialog already,
    // the second call finds no shell and returns.
    if (Actions().empty()) HideActionRequestDialog();
}

void PostponeListSelect(Widget, XEvent*, String*, Cardinal*) {
    DialogState& s = S();
    // A click can still arrive after the dialog was disabled or hidden; it must not change the
    // selection then.
    if (!s.dialogEnabled || !s.w.shell) return;
    XawListReturnStruct* current = XawListShowCurrent(s.w.actionList);
    s.selectedRow = -1;
    if (current) {
        // When no row is highlighted the list reports XAW_LIST_NONE, which is -1 and so matches
        // the mark for no selection used here. The structure was allocated for the caller, hence
        // the XtFree.
        s.selectedRow = current->list_index;
        XtFree(reinterpret_cast<char*>(current));
    }
    RestoreActionSelection(s);
    try {
        UpdateActionDescription(s);
    } catch (...) {
        // No exception may unwind through the toolkit's C frames; a text
        // that cannot be composed (a faulty translation) leaves the dialog
        // as it was, and the next update tries again.
    }
}

// The widgets are gone with the shell; their variables must not outlive it.
void ForgetWidgets(DialogState& s) { s.w = Widgets(); }

}  // namespace

void ShowActionRequestDialog(bool, TimeInterval remindInterval) {
    DialogState& s = S();
    if (s.w.shell) return;
    // Stored before the update below, which picks the default snooze row from it. A call while the
    // dialog is shown returns earlier and leaves the interval as it was.
    s.remindInterval = remindInterval;
    try {
        BuildActionRequestDialog();
    } catch (...) {
        // Nothing of a half-built dialog may be used: the agent is told and
        // the program ends.
        ReportDialogFailure(cDialogName);
    }
    UpdateActionRequestDialog();
}

bool IsActionRequestDialogShown() { return S().w.shell != nullptr; }

void HideActionRequestDialog() {
    DialogState& s = S();
    if (!s.w.shell) return;
    // Inside a callback Xt puts off the actual freeing until the event has been dispatched, so
    // SnoozeCallback can destroy the window that holds its own button.
    XtDestroyWidget(s.w.shell);
    ForgetWidgets(s);
}

void UpdateActionRequestDialog() {
    DialogState& s = S();
    // A disabled dialog is left alone because the update would make buttons sensitive again while
    // a command is outstanding.
    if (!s.w.shell || !s.dialogEnabled) return;
    FillActionList(s);
    RestoreActionSelection(s);
    UpdateActionDescription(s);
}

namespace {

// The action list is switched nowhere else; the other widgets are also set individually by
// UpdateActionDescription.
void SetInputWidgetsSensitive(const Widgets& w, bool sensitive) {
    for (Widget widget : {w.takeAllActions, w.actionDetails, w.cancelAction, w.takeActions, w.snoozeButton,
                          w.snoozeList, w.actionList}) {
        SetSensitive(widget, sensitive);
    }
}

}  // namespace

void DisableActionRequestDialog() {
    DialogState& s = S();
    if (s.w.shell) SetInputWidgetsSensitive(s.w, false);
    // Cleared without a shell too, so the state is the same whether or not a window is up.
    s.dialogEnabled = false;
}

void EnableActionRequestDialog() {
    DialogState& s = S();
    // Switches everything on first, and the update below then turns off what does not apply, such
    // as "Take Action" without a selected row. The flag has to be set in between, or that update
    // would return at once.
    if (s.w.shell) SetInputWidgetsSensitive(s.w, true);
    s.dialogEnabled = true;
    UpdateActionRequestDialog();
}

bool IsActionRequestDialogEnabled() { return S().dialogEnabled; }

void ResetActionRequestDialog() {
    // Hidden first: assigning a fresh state would otherwise drop the only pointer to a living
    // shell and free the strings its lists point to.
    HideActionRequestDialog();
    DialogState& s = S();
    s = DialogState();
}
