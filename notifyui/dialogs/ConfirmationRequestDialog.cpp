#include "notifyui/dialogs/ConfirmationRequestDialog.h"

#include <string>
#include <vector>

#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>

#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/text/UFormat.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "uilink/messages/ActionRequest.h"

namespace {

// The name the agent is told when the dialog cannot be built.
constexpr const char* cDialogName = "ConfirmationDialog";

// The buttons' callbacks (below); no exception leaves them.
void ConfirmationOkCallback(Widget widget, XtPointer clientData, XtPointer callData);
void ConfirmationCancelCallback(Widget widget, XtPointer clientData, XtPointer callData);

constexpr Dimension cTextHeight = 100;
// The message text's width before any fixed sentence was wider.
constexpr int cInitialTextWidth = 500;

uint64_t confirmationActionID = 0;
Widget confirmationShell = nullptr;
Widget confirmationTitle = nullptr;
Widget confirmationText = nullptr;
Widget confirmationOK = nullptr;
Widget confirmationCancel = nullptr;
// Grows to the fixed sentence's width in the user's font and never shrinks,
// so that a later dialog is never narrower than an earlier one.
int confirmationWidth = cInitialTextWidth;
// The widgets' texts in the local encoding, kept until the next build.
std::string shellTitle;
std::string actionTitle;
std::string messageText;
std::string okLabel;
std::string cancelLabel;
std::string fixedSentence;

void TakeActionTexts(uint64_t actionID) {
    const ActionRequest* action = FindPendingAction(actionID);
    messageText.clear();
    actionTitle.clear();
    if (!action) return;
    if (!action->m_preActionMessage.IsNull()) messageText = ControlLiteral(MakeLocalString(action->m_preActionMessage.Value()));
    actionTitle = ControlLiteral(MakeLocalString(action->m_title));
}

std::vector<Arg> PlainLabel(const std::string& text) {
    return {ResourceValue(XtNborderWidth, 0), ResourceValue(XtNjustify, XtJustifyLeft),
            ResourceText(XtNlabel, text.c_str())};
}

// Cancel's right edge under the text's right edge, OK to its left.
void AlignButtons() {
    const int width = WidgetWidth(confirmationText);
    const int border = WidgetBorderWidth(confirmationText);
    const int cancelWidth = WidgetWidth(confirmationCancel);
    SetHorizontalDistance(confirmationCancel, width - cancelWidth + border);
    SetHorizontalDistance(confirmationOK, width - WidgetWidth(confirmationOK) - cancelWidth - 5 * border);
}

void BuildConfirmationDialog(uint64_t actionID) {
    CheckDialogBuildFault(cDialogName);
    confirmationActionID = actionID;
    TakeActionTexts(actionID);
    shellTitle = ControlLiteral("Confirmation Required");
    okLabel = ControlLiteral("OK");
    cancelLabel = ControlLiteral("Cancel");
    fixedSentence = ControlLiteral("This action requires you to acknowledge the following confirmation message:");

    confirmationShell = CreateDialogShell(shellTitle.c_str());
    Widget form = CreateDialogForm(confirmationShell);
    confirmationTitle = CreateDialogChild("actiontitle", labelWidgetClass, form, PlainLabel(actionTitle));
    std::vector<Arg> sentence = PlainLabel(fixedSentence);
    sentence.push_back(ResourceWidget(XtNfromVert, confirmationTitle));
    Widget staticLabel = CreateDialogChild("staticlabel", labelWidgetClass, form, sentence);
    if (WidgetWidth(staticLabel) > confirmationWidth) confirmationWidth = WidgetWidth(staticLabel);
    confirmationText = CreateDialogChild(
        "actionconfirmation", asciiTextWidgetClass, form,
        {ResourceValue(XtNtype, XawAsciiString), ResourceValue(XtNwidth, confirmationWidth),
         ResourceValue(XtNheight, cTextHeight), ResourceValue(XtNscrollVertical, XawtextScrollAlways),
         ResourceValue(XtNwrap, XawtextWrapWord), ResourceValue(XtNdisplayCaret, False),
         ResourceWidget(XtNfromVert, staticLabel), ResourceText(XtNstring, messageText.c_str())});
    confirmationCancel = CreateDialogChild(
        "cancel", commandWidgetClass, form,
        {ResourceText(XtNlabel, cancelLabel.c_str()), ResourceWidget(XtNfromVert, confirmationText)});
    confirmationOK = CreateDialogChild(
        "ok", commandWidgetClass, form,
        {ResourceText(XtNlabel, okLabel.c_str()), ResourceWidget(XtNfromVert, confirmationText)});
    XtAddCallback(confirmationCancel, XtNcallback, ConfirmationCancelCallback, nullptr);
    XtAddCallback(confirmationOK, XtNcallback, ConfirmationOkCallback, nullptr);
    AlignButtons();
    FinishDialogShell(confirmationShell, confirmationText);
}

void CloseAndQueue(UICommandType type) {
    HideConfirmationRequestDialog();
    QueueDialogCommand(type, confirmationActionID);
}

}  // namespace

void ShowConfirmationRequestDialog(uint64_t actionID) {
    if (confirmationShell) return;
    try {
        BuildConfirmationDialog(actionID);
    } catch (...) {
        // ReportDialogFailure tells the agent and ends the program.
        ReportDialogFailure(cDialogName);
    }
    UpdateConfirmationRequestDialog();
}

void HideConfirmationRequestDialog() {
    if (!confirmationShell) return;
    XtDestroyWidget(confirmationShell);
    confirmationShell = nullptr;
}

void UpdateConfirmationRequestDialog() {}

namespace {

void ConfirmationOkCallback(Widget, XtPointer, XtPointer) { CloseAndQueue(UICommandType::ConfirmOK); }

void ConfirmationCancelCallback(Widget, XtPointer, XtPointer) { CloseAndQueue(UICommandType::ConfirmCancel); }

}  // namespace
