#include "notifyui/text/LocalizedStrings.h"

#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "notifyui/text/FormattedDates.h"
#include "notifyui/text/IntegerFormatter.h"
#include "notifyui/text/UFormat.h"

namespace {

LocalizedStrings::Text Fixed(const char* english) { return MakeLocalString(UFormat(english)); }

// The time of day of a moment in the local zone, at that moment's offset.
AutoUString<UTF8> LocalTimeOfDay(Instant instant) {
    return UnixPlatform::FormattedTimeOfDay(TimeObject(instant, TimeZone::Local(instant)).time);
}

LocalizedStrings::Text Between(const char* english, Instant start, Instant end) {
    const AutoUString<UTF8> from = LocalTimeOfDay(start);
    const AutoUString<UTF8> to = LocalTimeOfDay(end);
    return MakeLocalString(AppendArgument(AppendArgument(UFormat(english), from), to));
}

}  // namespace

LocalizedStrings::Text LocalizedStrings::OK() { return Fixed("OK"); }
LocalizedStrings::Text LocalizedStrings::Cancel() { return Fixed("Cancel"); }
LocalizedStrings::Text LocalizedStrings::AboutMenu() { return Fixed("&About Tavrel Support Center..."); }
LocalizedStrings::Text LocalizedStrings::Offers() { return Fixed("Offers"); }
LocalizedStrings::Text LocalizedStrings::SupportDashboard() { return Fixed("Dashboard"); }
LocalizedStrings::Text LocalizedStrings::TechnicianTab() { return Fixed("Technician"); }
LocalizedStrings::Text LocalizedStrings::Progress() { return Fixed("Progress"); }
LocalizedStrings::Text LocalizedStrings::MainDialogTitle() { return Fixed("Tavrel Support Center"); }
LocalizedStrings::Text LocalizedStrings::AboutTitle() { return Fixed("About Tavrel Support Center"); }
LocalizedStrings::Text LocalizedStrings::ViewPostponed() { return Fixed("View Postponed Actions..."); }
LocalizedStrings::Text LocalizedStrings::ProgressCaption() { return Fixed("The following actions are currently running on this computer:"); }
LocalizedStrings::Text LocalizedStrings::SearchCaption() { return Fixed("Search:"); }
LocalizedStrings::Text LocalizedStrings::Dismiss() { return Fixed("Dismiss"); }
LocalizedStrings::Text LocalizedStrings::ActionRequestTitle() { return Fixed("Action Requests"); }
LocalizedStrings::Text LocalizedStrings::TakeAllActions() { return Fixed("Take All Actions"); }
LocalizedStrings::Text LocalizedStrings::SnoozeCaption() { return Fixed("Click Snooze to be reminded again:"); }
LocalizedStrings::Text LocalizedStrings::PreActionTitle() { return Fixed("Confirmation Required"); }
LocalizedStrings::Text LocalizedStrings::ConfirmationCaption() { return Fixed("This action requires you to acknowledge the following confirmation message:"); }
LocalizedStrings::Text LocalizedStrings::PreviewAction() { return Fixed("Preview Action..."); }
LocalizedStrings::Text LocalizedStrings::MenuFile() { return Fixed("&File"); }
LocalizedStrings::Text LocalizedStrings::MenuExit() { return Fixed("E&xit Tavrel Support Center"); }
LocalizedStrings::Text LocalizedStrings::MenuHelp() { return Fixed("&Help"); }
LocalizedStrings::Text LocalizedStrings::MenuHelpContents() { return Fixed("Tavrel Support Center &Help Topics"); }
LocalizedStrings::Text LocalizedStrings::MenuHelpAbout() { return Fixed("&About Tavrel Support Center"); }
LocalizedStrings::Text LocalizedStrings::MenuOpen() { return Fixed("&Open Tavrel Support Center"); }
LocalizedStrings::Text LocalizedStrings::MenuEdit() { return Fixed("&Edit"); }
LocalizedStrings::Text LocalizedStrings::MenuCut() { return Fixed("Cu&t{_tab}Ctrl-X"); }
LocalizedStrings::Text LocalizedStrings::MenuCopy() { return Fixed("&Copy{_tab}Ctrl-C"); }
LocalizedStrings::Text LocalizedStrings::MenuPaste() { return Fixed("&Paste{_tab}Ctrl-V"); }
LocalizedStrings::Text LocalizedStrings::MenuViewPostponed() { return Fixed("&View Postponed Actions..."); }
LocalizedStrings::Text LocalizedStrings::Loading() { return Fixed("Loading..."); }
LocalizedStrings::Text LocalizedStrings::ActionHistoryTitle() { return Fixed("Action Details"); }
LocalizedStrings::Text LocalizedStrings::NameCap() { return Fixed("Action Name:"); }
LocalizedStrings::Text LocalizedStrings::IDCap() { return Fixed("Action ID:"); }
LocalizedStrings::Text LocalizedStrings::TryCap() { return Fixed("Application Count:"); }
LocalizedStrings::Text LocalizedStrings::RetryCap() { return Fixed("Retry Count:"); }
LocalizedStrings::Text LocalizedStrings::ScriptBoxCap() { return Fixed("Action Script"); }
LocalizedStrings::Text LocalizedStrings::TypeCap() { return Fixed("Script Type:"); }
LocalizedStrings::Text LocalizedStrings::LineCap() { return Fixed("Last Complete Line Number:"); }
LocalizedStrings::Text LocalizedStrings::IssuerCap() { return Fixed("Action Issuer:"); }
LocalizedStrings::Text LocalizedStrings::CategoryCap() { return Fixed("Category:"); }
LocalizedStrings::Text LocalizedStrings::IssueTimeCap() { return Fixed("Issued Time:"); }
LocalizedStrings::Text LocalizedStrings::LastChangeCap() { return Fixed("Last Status Change:"); }
LocalizedStrings::Text LocalizedStrings::PreviewDialogTitle() { return Fixed("Action Script Preview"); }
LocalizedStrings::Text LocalizedStrings::EnteringQuietModeTitle() { return Fixed("Entering Restricted Mode"); }
LocalizedStrings::Text LocalizedStrings::QuietModeTitle() { return Fixed("Not Currently Available"); }

LocalizedStrings::Text LocalizedStrings::AboutVersion() {
    const UnsignedIntegerFormatter number;
    const AutoUString<UTF8> major = number(7);
    const AutoUString<UTF8> minor = number(1);
    const AutoUString<UTF8> patch = number(8);
    const AutoUString<UTF8> build = number(13);
    const auto text = UFormat("Tavrel Support Center version {major}.{minor}.{patch}.{build}");
    return MakeLocalString(AppendArgument(AppendArgument(AppendArgument(AppendArgument(text, major), minor), patch), build));
}

LocalizedStrings::Text LocalizedStrings::TrayTip(uint32_t count) {
    if (count == 0) return Fixed("Click to open Tavrel Support Center");
    if (count == 1) return Fixed("You have 1 pending action.");
    const AutoUString<UTF8> number = UnsignedIntegerFormatter()(count);
    return MakeLocalString(AppendArgument(UFormat("You have {number} pending actions."), number));
}

LocalizedStrings::Text LocalizedStrings::QuietModeExplanation(Instant start, Instant end) {
    return Between("Your administrator has disabled this feature between {start} and {end}.", start, end);
}

LocalizedStrings::Text LocalizedStrings::EnteringQuietModeExplanation(Instant start, Instant end) {
    return Between(
        "Your administrator has disabled the Tavrel Support Center between {start} and {end}.  The application will "
        "now close.",
        start, end);
}
