#include "notifyui/dialogs/MessageDialog.h"

#include <list>
#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>

#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/text/UFormat.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "uilink/messages/MessageRequest.h"

namespace {

// The name the agent is told when the dialog cannot be built.
constexpr const char* cDialogName = "MessageDialog";

// The buttons' callbacks (below); no exception leaves them.
void MessageDialogDismissCallback(Widget widget, XtPointer clientData, XtPointer callData);

constexpr Dimension cTextWidth = 500;
constexpr Dimension cTextHeight = 100;

// One open message dialog; its texts in the local encoding.
struct MessageDialog {
    std::string title;
    std::string message;
    std::string dismissLabel;
    uint64_t id = 0;
    bool isCompletion = false;
    Instant expiry;  // 0: never
    Widget shell = nullptr;
    Widget text = nullptr;
};

// In the order they were opened; a list, so that an entry's texts stay where
// the widgets were given them.
std::list<MessageDialog> messageDialogs;

void TakeTexts(MessageDialog& dialog, const MessageRequest& request) {
    if (request.m_isCompletionMessage) {
        dialog.message = ControlLiteral(
            MakeLocalString(AppendArgument(UFormat("Action \"{actionTitle}\" has completed."), request.m_title.Ref())));
        dialog.title = ControlLiteral("Tavrel notification:");
        return;
    }
    dialog.message = ControlLiteral(MakeLocalString(request.m_message));
    dialog.title = ControlLiteral(MakeLocalString(request.m_title));
}

// now + timeout; a timeout from the agent beyond the time line stops at its
// end instead of wrapping round into the past.
Instant ExpiryAfter(Instant now, TimeInterval timeout) {
    int64_t expiry = 0;
    if (!__builtin_add_overflow(now.Microseconds(), timeout.Microseconds(), &expiry)) return Instant(expiry);
    return timeout.Microseconds() > 0 ? Instant::Latest() : Instant::Never();
}

void TakeTiming(MessageDialog& dialog, const MessageRequest& request, Instant now) {
    dialog.isCompletion = request.m_isCompletionMessage;
    dialog.expiry = request.m_timeout.IsNull() ? Instant() : ExpiryAfter(now, request.m_timeout.Value());
}

void Refresh(MessageDialog& dialog, const MessageRequest& request, Instant now) {
    TakeTiming(dialog, request, now);
    TakeTexts(dialog, request);
    Arg title[] = {ResourceText(XtNtitle, dialog.title.c_str())};
    XtSetValues(dialog.shell, title, 1);
    Arg text[] = {ResourceText(XtNstring, dialog.message.c_str())};
    XtSetValues(dialog.text, text, 1);
}

void BuildMessageDialog(MessageDialog& dialog, const MessageRequest& request, Instant now) {
    CheckDialogBuildFault(cDialogName);
    dialog.id = request.m_id;
    TakeTiming(dialog, request, now);
    TakeTexts(dialog, request);
    dialog.dismissLabel = ControlLiteral("OK");

    dialog.shell = CreateDialogShell(dialog.title.c_str());
    Widget form = CreateDialogForm(dialog.shell);
    dialog.text = CreateDialogChild("actionmessage", asciiTextWidgetClass, form,
                                    {ResourceValue(XtNtype, XawAsciiString), ResourceValue(XtNwidth, cTextWidth),
                                     ResourceValue(XtNheight, cTextHeight),
                                     ResourceValue(XtNscrollVertical, XawtextScrollAlways),
                                     ResourceValue(XtNwrap, XawtextWrapWord), ResourceValue(XtNdisplayCaret, False),
                                     ResourceText(XtNstring, dialog.message.c_str())});
    Widget dismiss = CreateDialogChild(
        "dismiss", commandWidgetClass, form,
        {ResourceText(XtNlabel, dialog.dismissLabel.c_str()), ResourceWidget(XtNfromVert, dialog.text)});
    XtAddCallback(dismiss, XtNcallback, MessageDialogDismissCallback, dialog.shell);
    // The button's right edge under the text's.
    SetHorizontalDistance(dismiss, WidgetWidth(dialog.text) - WidgetWidth(dismiss) + WidgetBorderWidth(dialog.text));
    FinishDialogShell(dialog.shell, dialog.text);
}

template <typename Match>
void CloseFirst(Match match) {
    for (auto entry = messageDialogs.begin(); entry != messageDialogs.end(); ++entry) {
        if (!match(*entry)) continue;
        XtDestroyWidget(entry->shell);
        messageDialogs.erase(entry);
        return;
    }
}

}  // namespace

void ShowMessageDialog(const MessageRequest& request) { ShowMessageDialog(request, Instant::Now()); }

void ShowMessageDialog(const MessageRequest& request, Instant now) {
    for (MessageDialog& dialog : messageDialogs) {
        if (dialog.id == request.m_id) return Refresh(dialog, request, now);
    }
    try {
        messageDialogs.emplace_back();
        BuildMessageDialog(messageDialogs.back(), request, now);
    } catch (...) {
        // ReportDialogFailure tells the agent and ends the program.
        ReportDialogFailure(cDialogName);
    }
}

void RemoveMessageDialog(uint64_t messageID) {
    CloseFirst([messageID](const MessageDialog& dialog) { return dialog.id == messageID; });
}

void RemoveAllMessageDialogs() {
    for (const MessageDialog& dialog : messageDialogs) XtDestroyWidget(dialog.shell);
    messageDialogs.clear();
}

void RemoveTimedoutMessageDialogs() { RemoveTimedoutMessageDialogs(Instant::Now()); }

void RemoveTimedoutMessageDialogs(Instant now) {
    for (auto entry = messageDialogs.begin(); entry != messageDialogs.end();) {
        if (entry->expiry == Instant() || entry->expiry > now) {
            ++entry;
            continue;
        }
        XtDestroyWidget(entry->shell);
        entry = messageDialogs.erase(entry);
    }
}

namespace {

void MessageDialogDismissCallback(Widget, XtPointer clientData, XtPointer) {
    Widget shell = static_cast<Widget>(clientData);
    CloseFirst([shell](const MessageDialog& dialog) { return dialog.shell == shell; });
}

}  // namespace
