// The small toolkit functions every dialog shares: the translated label
// text, centring a shell on the screen, the scrollbar bindings, scrolling a
// list to its selected row, and the window manager's close action. Main
// thread, display open.
#pragma once

#include <string>

#include <X11/Intrinsic.h>

#include "foundation/strings/AutoNullTerminated.h"

// The English text's translation in force (or the text itself), composed
// without arguments, in the local encoding. Throws the format engine's
// errors (a free variable in the text).
std::string ControlLiteral(const char* english);
// A copy of text already in the local encoding.
std::string ControlLiteral(const AutoNullTerminated<char>& local);

// Moves the shell to the middle of the default screen; a shell larger than
// the screen gets a negative position.
void CenterDialogOnDisplay(Widget shell);
// Lets buttons 1 and 3 drag the scrollbar's thumb as button 2 does.
void OverrideScrollbarTranslations(Widget scrollbar);
// Scrolls the viewport so that the list's selected row is at its top;
// nothing without a selection report or without a vertical scrollbar.
void ScrollSelectedItemIntoView(Widget viewport, Widget list);
// The Xt action "SystemMenuClose": a WM_DELETE_WINDOW protocol message ends
// the program with status 0; any other event does nothing.
void SystemMenuClose(Widget widget, XEvent* event, String* parameters, Cardinal* count);
