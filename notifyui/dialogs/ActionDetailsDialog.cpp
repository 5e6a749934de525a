/*
 * Builds one window from Athena widgets: the action's script preview in a scrolling text with an
 * OK button below it. The static detailsShell doubles as the mark that the dialog is shown:
 * building sets it, hiding clears it, and while it is set another request returns at once. OK
 * hides the dialog first and then queues its command. The texts are statics, so the pointers
 * handed to the widgets do not dangle while the dialog is up.
 */
#include "notifyui/dialogs/ActionDetailsDialog.h"

#include <string>

#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>

#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/text/UFormat.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "uilink/messages/ActionRequest.h"

namespace {

// The name the agent is told when the dialog cannot be built.
constexpr const char* cDialogName = "ActionDetailsDialog";

// The buttons' callbacks (below); no exception leaves them.
void ActionDetailsOkCallback(Widget widget, XtPointer clientData, XtPointer callData);

constexpr Dimension cTextWidth = 500;
constexpr Dimension cTextHeight = 100;

Widget detailsShell = nullptr;
Widget detailsText = nullptr;
Widget detailsOK = nullptr;
// The widgets' texts in the local encoding, kept until the next build.
std::string detailsTitle;
std::string detailsPreview;
std::string detailsOKLabel;

// An action that has left the pending list and one without a preview both give an empty string, so
// the dialog still opens.
std::string PreviewText(uint64_t actionID) {
    const ActionRequest* action = FindPendingAction(actionID);
    if (!action || action->m_preview.IsNull()) return std::string();
    return ControlLiteral(MakeLocalString(action->m_preview.Value()));
}

void BuildActionDetailsDialog(uint64_t actionID) {
    CheckDialogBuildFault(cDialogName);
    // All three texts are composed before the first widget exists, because the resource lists
    // below carry bare c_str() pointers into them.
    detailsPreview = PreviewText(actionID);
    detailsTitle = ControlLiteral("Action Script Preview");
    detailsOKLabel = ControlLiteral("OK");

    detailsShell = CreateDialogShell(detailsTitle.c_str());
    Widget form = CreateDialogForm(detailsShell);
    detailsText = CreateDialogChild("actiondetails", asciiTextWidgetClass, form,
                                    {ResourceValue(XtNtype, XawAsciiString), ResourceValue(XtNwidth, cTextWidth),
                                     ResourceValue(XtNheight, cTextHeight),
                                     ResourceValue(XtNscrollVertical, XawtextScrollAlways),
                                     ResourceValue(XtNwrap, XawtextWrapWord), ResourceValue(XtNdisplayCaret, False),
                                     ResourceText(XtNstring, detailsPreview.c_str())});
    detailsOK = CreateDialogChild("ok", commandWidgetClass, form,
                                  {ResourceText(XtNlabel, detailsOKLabel.c_str()),
                                   ResourceWidget(XtNfromVert, detailsText)});
    XtAddCallback(detailsOK, XtNcallback, ActionDetailsOkCallback, nullptr);
    // The button's right edge under the text's.
    SetHorizontalDistance(detailsOK, WidgetWidth(detailsText) - WidgetWidth(detailsOK) + WidgetBorderWidth(detailsText));
    FinishDialogShell(detailsShell, detailsText);
}

}  // namespace

void ShowActionDetailsDialog(uint64_t actionID) {
    if (detailsShell) return;
    try {
        BuildActionDetailsDialog(actionID);
    } catch (...) {
        // ReportDialogFailure tells the agent and ends the program.
        ReportDialogFailure(cDialogName);
    }
    UpdateActionDetailsDialog();
}

void HideActionDetailsDialog() {
    if (!detailsShell) return;
    // Called from OK's own callback, this destroys the button being served: Xt marks the tree now
    // and frees it after the event dispatch returns. The child variables keep old values until the
    // next build, so detailsShell has to be tested first.
    XtDestroyWidget(detailsShell);
    detailsShell = nullptr;
}

void UpdateActionDetailsDialog() {}

namespace {

void ActionDetailsOkCallback(Widget, XtPointer, XtPointer) {
    HideActionDetailsDialog();
    QueueDialogCommand(UICommandType::DetailsClosed, 0);
}

}  // namespace
