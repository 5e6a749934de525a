#include "notifyui/toolkit/ToolkitUtilities.h"

#include <X11/StringDefs.h>
#include <X11/Xaw/List.h>

#include "notifyui/frame/XClientApp.h"
#include "notifyui/text/UFormat.h"

std::string ControlLiteral(const char* english) {
    const AutoNullTerminated<char> local = MakeLocalString(UFormat(english));
    return std::string(local.Text());
}

std::string ControlLiteral(const AutoNullTerminated<char>& local) { return std::string(local.Text()); }

void CenterDialogOnDisplay(Widget shell) {
    Dimension width = 0;
    Dimension height = 0;
    Arg sizes[2];
    XtSetArg(sizes[0], XtNwidth, &width);
    XtSetArg(sizes[1], XtNheight, &height);
    XtGetValues(shell, sizes, 2);
    Screen* screen = DefaultScreenOfDisplay(XtDisplay(shell));
    const int x = (WidthOfScreen(screen) - static_cast<int>(width)) / 2;
    const int y = (HeightOfScreen(screen) - static_cast<int>(height)) / 2;
    Arg position[2];
    XtSetArg(position[0], XtNx, static_cast<Position>(x));
    XtSetArg(position[1], XtNy, static_cast<Position>(y));
    XtSetValues(shell, position, 2);
}

void OverrideScrollbarTranslations(Widget scrollbar) {
    static const char cTable[] =
        "#override\n"
        "\t\t<Btn1Down>: StartScroll(Continuous) MoveThumb() NotifyThumb()\n"
        "\t\t<Btn3Down>: StartScroll(Continuous) MoveThumb() NotifyThumb()\n"
        "\t\t<Btn1Motion>: MoveThumb() NotifyThumb()\n"
        "\t\t<Btn3Motion>: MoveThumb() NotifyThumb()\n";
    XtOverrideTranslations(scrollbar, XtParseTranslationTable(cTable));
}

void ScrollSelectedItemIntoView(Widget viewport, Widget list) {
    XawListReturnStruct* current = XawListShowCurrent(list);
    if (!current) return;
    const int index = current->list_index;
    XtFree(reinterpret_cast<char*>(current));
    int count = 1;
    Arg rows[1];
    XtSetArg(rows[0], const_cast<String>(XtNnumberStrings), &count);
    XtGetValues(list, rows, 1);
    Widget vertical = XtNameToWidget(viewport, "vertical");
    if (!vertical) return;
    // A list without rows reports none selected; the fraction must not
    // come from a division by zero.
    float fraction = count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.0f;
    XtCallCallbacks(vertical, XtNjumpProc, &fraction);
}

void SystemMenuClose(Widget widget, XEvent* event, String*, Cardinal*) {
    if (!event || event->type != ClientMessage) return;
    Display* display = XtDisplay(widget);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", True);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", True);
    if (event->xclient.message_type != protocols) return;
    if (static_cast<Atom>(event->xclient.data.l[0]) != deleteWindow) return;
    ExitCleanup(0);
}
