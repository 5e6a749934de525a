// LocalizedStrings: the fixed texts of the notification program, one static
// function each. Every English text is a key of the translations in force;
// the result is composed and in the local encoding for the widgets. An "&"
// marks a menu text's mnemonic letter and is part of the key. Stateless;
// main thread. Each throws the composition's errors for a faulty
// translation (FormatPlusArguments.h).
#pragma once

#include <cstdint>

#include "foundation/strings/AutoNullTerminated.h"
#include "foundation/time/Instant.h"

class LocalizedStrings {
public:
    using Text = AutoNullTerminated<char>;

    static Text OK();  // "OK"
    static Text Cancel();  // "Cancel"
    static Text AboutMenu();  // "&About Tavrel Support Center..."
    static Text Offers();  // "Offers"
    static Text SupportDashboard();  // "Dashboard"
    static Text TechnicianTab();  // "Technician"
    static Text Progress();  // "Progress"
    static Text MainDialogTitle();  // "Tavrel Support Center"
    static Text AboutTitle();  // "About Tavrel Support Center"
    static Text ViewPostponed();  // "View Postponed Actions..."
    static Text ProgressCaption();  // "The following actions are currently running on this computer:"
    static Text SearchCaption();  // "Search:"
    static Text Dismiss();  // "Dismiss"
    static Text ActionRequestTitle();  // "Action Requests"
    static Text TakeAllActions();  // "Take All Actions"
    static Text SnoozeCaption();  // "Click Snooze to be reminded again:"
    static Text PreActionTitle();  // "Confirmation Required"
    static Text ConfirmationCaption();  // "This action requires you to acknowledge the following confirmation message:"
    static Text PreviewAction();  // "Preview Action..."
    static Text MenuFile();  // "&File"
    static Text MenuExit();  // "E&xit Tavrel Support Center"
    static Text MenuHelp();  // "&Help"
    static Text MenuHelpContents();  // "Tavrel Support Center &Help Topics"
    static Text MenuHelpAbout();  // "&About Tavrel Support Center"
    static Text MenuOpen();  // "&Open Tavrel Support Center"
    static Text MenuEdit();  // "&Edit"
    static Text MenuCut();  // "Cu&t{_tab}Ctrl-X"
    static Text MenuCopy();  // "&Copy{_tab}Ctrl-C"
    static Text MenuPaste();  // "&Paste{_tab}Ctrl-V"
    static Text MenuViewPostponed();  // "&View Postponed Actions..."
    static Text Loading();  // "Loading..."
    static Text ActionHistoryTitle();  // "Action Details"
    static Text NameCap();  // "Action Name:"
    static Text IDCap();  // "Action ID:"
    static Text TryCap();  // "Application Count:"
    static Text RetryCap();  // "Retry Count:"
    static Text ScriptBoxCap();  // "Action Script"
    static Text TypeCap();  // "Script Type:"
    static Text LineCap();  // "Last Complete Line Number:"
    static Text IssuerCap();  // "Action Issuer:"
    static Text CategoryCap();  // "Category:"
    static Text IssueTimeCap();  // "Issued Time:"
    static Text LastChangeCap();  // "Last Status Change:"
    static Text PreviewDialogTitle();  // "Action Script Preview"
    static Text EnteringQuietModeTitle();  // "Entering Restricted Mode"
    static Text QuietModeTitle();  // "Not Currently Available"

    // "Tavrel Support Center version {major}.{minor}.{patch}.{build}" with 7.1.8.13.
    static Text AboutVersion();
    // 0: "Click to open Tavrel Support Center"; 1: "You have 1 pending
    // action."; else "You have {number} pending actions."
    static Text TrayTip(uint32_t count);
    // The local times of day of start and end in {start} and {end}.
    static Text QuietModeExplanation(Instant start, Instant end);
    static Text EnteringQuietModeExplanation(Instant start, Instant end);
};
