#include "notifyui/dialogs/QuietModeDialog.h"

#include <string>

#include <X11/StringDefs.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>

#include "foundation/time/Instant.h"
#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/text/LocalizedStrings.h"
#include "notifyui/toolkit/ToolkitUtilities.h"

namespace {

// The name the agent is told when the dialog cannot be built.
constexpr const char* cDialogName = "QuietModeDialog";

// The buttons' callbacks (below); no exception leaves them.
void QuietModeOkCallback(Widget widget, XtPointer clientData, XtPointer callData);

Widget quietShell = nullptr;
Widget quietLabel = nullptr;
Widget quietOK = nullptr;
// The widgets' texts in the local encoding, kept until the next build.
std::string quietTitle;
std::string quietExplanation;
std::string quietOKLabel;

void BuildQuietModeDialog(const Instant& start, const Instant& end) {
    CheckDialogBuildFault(cDialogName);
    quietTitle = ControlLiteral("Not Currently Available");
    quietExplanation = ControlLiteral(LocalizedStrings::QuietModeExplanation(start, end));
    quietOKLabel = ControlLiteral("OK");

    quietShell = CreateDialogShell(quietTitle.c_str());
    Widget form = CreateDialogForm(quietShell);
    quietLabel = CreateDialogChild("staticlabel", labelWidgetClass, form,
                                   {ResourceValue(XtNborderWidth, 0), ResourceValue(XtNjustify, XtJustifyLeft),
                                    ResourceText(XtNlabel, quietExplanation.c_str())});
    quietOK = CreateDialogChild("ok", commandWidgetClass, form,
                                {ResourceText(XtNlabel, quietOKLabel.c_str()), ResourceWidget(XtNfromVert, quietLabel)});
    XtAddCallback(quietOK, XtNcallback, QuietModeOkCallback, nullptr);
    // Centred under the explanation; the division truncates toward zero.
    SetHorizontalDistance(quietOK, (WidgetWidth(quietLabel) - WidgetWidth(quietOK)) / 2 + WidgetBorderWidth(quietLabel));
    FinishDialogShell(quietShell, nullptr);
}

}  // namespace

void ShowQuietModeDialog(const Instant& start, const Instant& end) {
    if (quietShell) return;
    try {
        BuildQuietModeDialog(start, end);
    } catch (...) {
        // ReportDialogFailure tells the agent and ends the program.
        ReportDialogFailure(cDialogName);
    }
}

void RemoveQuietModeDialog() {
    if (!quietShell) return;
    XtDestroyWidget(quietShell);
    quietShell = nullptr;
}

namespace {

void QuietModeOkCallback(Widget, XtPointer, XtPointer) {
    RemoveQuietModeDialog();
    QueueDialogCommand(UICommandType::QuietNoticeClosed, 0);
}

}  // namespace
