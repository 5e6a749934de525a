// The fixed texts of the notification program, the date and time texts
// against Python's strftime in zones with and without daylight-saving
// changes, and the local-encoding fallback that keeps a dialog alive when
// the console's locale cannot hold a character.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "foundation/time/TimeObject.h"
#include "notifyui/text/FormattedDates.h"
#include "notifyui/text/LocalizedStrings.h"
#include "notifyui/text/UFormat.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

std::string Text(const AutoUString<UTF8>& text) { return std::string(reinterpret_cast<const char*>(text.Begin()), text.Length()); }
std::string Text(const AutoNullTerminated<char>& text) { return text.Text(); }

TEST(TextCatalogue, FixedTextsAsTheProgramWritesThem) {
    using L = LocalizedStrings;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Text(L::OK()), "OK"},
        {Text(L::Cancel()), "Cancel"},
        {Text(L::AboutMenu()), "&About Tavrel Support Center..."},
        {Text(L::Offers()), "Offers"},
        {Text(L::SupportDashboard()), "Dashboard"},
        {Text(L::TechnicianTab()), "Technician"},
        {Text(L::Progress()), "Progress"},
        {Text(L::MainDialogTitle()), "Tavrel Support Center"},
        {Text(L::AboutVersion()), "Tavrel Support Center version 7.1.8.13"},
        {Text(L::AboutTitle()), "About Tavrel Support Center"},
        {Text(L::ViewPostponed()), "View Postponed Actions..."},
        {Text(L::ProgressCaption()), "The following actions are currently running on this computer:"},
        {Text(L::SearchCaption()), "Search:"},
        {Text(L::Dismiss()), "Dismiss"},
        {Text(L::ActionRequestTitle()), "Action Requests"},
        {Text(L::TakeAllActions()), "Take All Actions"},
        {Text(L::SnoozeCaption()), "Click Snooze to be reminded again:"},
        {Text(L::PreActionTitle()), "Confirmation Required"},
        {Text(L::ConfirmationCaption()), "This action requires you to acknowledge the following confirmation message:"},
        {Text(L::PreviewAction()), "Preview Action..."},
        {Text(L::MenuFile()), "&File"},
        {Text(L::MenuExit()), "E&xit Tavrel Support Center"},
        {Text(L::MenuHelp()), "&Help"},
        {Text(L::MenuHelpContents()), "Tavrel Support Center &Help Topics"},
        {Text(L::MenuHelpAbout()), "&About Tavrel Support Center"},
        {Text(L::MenuOpen()), "&Open Tavrel Support Center"},
        {Text(L::MenuEdit()), "&Edit"},
        {Text(L::MenuCut()), "Cu&t\tCtrl-X"},
        {Text(L::MenuCopy()), "&Copy\tCtrl-C"},
        {Text(L::MenuPaste()), "&Paste\tCtrl-V"},
        {Text(L::MenuViewPostponed()), "&View Postponed Actions..."},
        {Text(L::TrayTip(0)), "Click to open Tavrel Support Center"},
        {Text(L::TrayTip(1)), "You have 1 pending action."},
        {Text(L::TrayTip(2)), "You have 2 pending actions."},
        {Text(L::TrayTip(4000000000u)), "You have 4000000000 pending actions."},
        {Text(L::Loading()), "Loading..."},
        {Text(L::ActionHistoryTitle()), "Action Details"},
        {Text(L::NameCap()), "Action Name:"},
        {Text(L::IDCap()), "Action ID:"},
        {Text(L::TryCap()), "Application Count:"},
        {Text(L::RetryCap()), "Retry Count:"},
        {Text(L::ScriptBoxCap()), "Action Script"},
        {Text(L::TypeCap()), "Script Type:"},
        {Text(L::LineCap()), "Last Complete Line Number:"},
        {Text(L::IssuerCap()), "Action Issuer:"},
        {Text(L::CategoryCap()), "Category:"},
        {Text(L::IssueTimeCap()), "Issued Time:"},
        {Text(L::LastChangeCap()), "Last Status Change:"},
        {Text(L::PreviewDialogTitle()), "Action Script Preview"},
        {Text(L::EnteringQuietModeTitle()), "Entering Restricted Mode"},
        {Text(L::QuietModeTitle()), "Not Currently Available"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        EXPECT_EQ(cases[i].first, cases[i].second);
    }
}

TEST(TextCatalogue, TranslatedTextsAndTheirValues) {
    const std::string xlat =
        "You have {number} pending actions.\t{number} Aktionen warten.\n"
        "Cu&t{_tab}Ctrl-X\tAus&schneiden{_tab}Strg-X\n"
        "Your administrator has disabled this feature between {start} and {end}.\tBis {end}, ab {start}: aus.\n";
    const FormatOverrideSet set(EncodingCast<UStringRef<UTF8>>(xlat));
    const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
    const testsupport::TimeZoneOverride zone("UTC0");
    EXPECT_EQ(Text(LocalizedStrings::TrayTip(7)), "7 Aktionen warten.");
    EXPECT_EQ(Text(LocalizedStrings::TrayTip(1)), "You have 1 pending action.");
    EXPECT_EQ(Text(LocalizedStrings::MenuCut()), "Aus&schneiden\tStrg-X");
    const Instant start(int64_t{1766844000} * 1000000);  // 2025-12-27 14:00:00 UTC
    const Instant end = start + TimeInterval::Seconds(3 * 3600 + 62);
    EXPECT_EQ(Text(LocalizedStrings::QuietModeExplanation(start, end)), "Bis 17:01:02, ab 14:00:00: aus.");
    EXPECT_EQ(Text(LocalizedStrings::EnteringQuietModeExplanation(start, end)),
              "Your administrator has disabled the Tavrel Support Center between 14:00:00 and 17:01:02.  The "
              "application will now close.");
    // A summer moment read in winter, and the other way round, at its own offset.
    const testsupport::TimeZoneOverride berlin("Europe/Berlin");
    const Instant summer(int64_t{1719842400} * 1000000);  // 2024-07-01 14:00:00 UTC
    const Instant winter(int64_t{1736085600} * 1000000);  // 2025-01-05 14:00:00 UTC
    EXPECT_EQ(Text(LocalizedStrings::QuietModeExplanation(summer, winter)), "Bis 15:00:00, ab 16:00:00: aus.");
}

TEST(DateTexts, LocalTimesAgreeWithPythonsStrftime) {
    // Moments around the spring and autumn changes of Berlin and New York,
    // a leap day, the epoch and a far year.
    const std::vector<int64_t> moments = {0,          951782400,  951868799,  1711846799, 1711846800, 1711850400,
                                          1729990799, 1729990800, 1729994400, 1710054000, 1730613600, 1730617200,
                                          4102444799, 1766844000};
    std::vector<std::string> arguments;
    for (const int64_t seconds : moments) arguments.push_back(std::to_string(seconds));
    for (const char* zone : {"UTC0", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        std::vector<std::string> pythonArguments = {zone};
        pythonArguments.insert(pythonArguments.end(), arguments.begin(), arguments.end());
        const testsupport::ProcessResult python = testsupport::RunPython("notifyui/local_times.py", pythonArguments);
        ASSERT_EQ(python.exitCode, 0);
        const testsupport::TimeZoneOverride override(zone);
        std::string ours;
        for (const int64_t seconds : moments) {
            ours += Text(UnixPlatform::FormattedLocalTime(Instant(seconds * 1000000 + 999999))) + "\n";
        }
        EXPECT_EQ(ours, python.output);
    }
}

TEST(DateTexts, DayNamesAndNumbers) {
    EXPECT_EQ(Text(UnixPlatform::FormattedShortDayOfWeek(DayOfWeek::Sunday)), "Sun");
    EXPECT_EQ(Text(UnixPlatform::FormattedShortDayOfWeek(DayOfWeek::Saturday)), "Sat");
    EXPECT_EQ(Text(UnixPlatform::FormattedShortDayOfWeek(static_cast<DayOfWeek>(7))), "???");
    EXPECT_EQ(Text(UnixPlatform::FormattedLongDayOfWeek(DayOfWeek::Wednesday)), "Wednesday");
    EXPECT_EQ(Text(UnixPlatform::FormattedLongDayOfWeek(static_cast<DayOfWeek>(99))), "???");
    EXPECT_EQ(Text(UnixPlatform::FormattedNumber(uint64_t{0})), "0");
    EXPECT_EQ(Text(UnixPlatform::FormattedNumber(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(Text(UnixPlatform::FormattedNumber("1.2")), "1.2");
    EXPECT_EQ(Text(UnixPlatform::FormattedDateRecord(DateRecord{5, Month::March, 2024})), "Tue, 05 Mar 2024");
    EXPECT_EQ(Text(UnixPlatform::FormattedTimeOfDay(TimeOfDay{7, 8, 9})), "07:08:09");
}

TEST(LocalText, ACharacterTheLocaleCannotHoldBecomesAQuestionMark) {
    const testsupport::LocaleOverride locale;
    const std::string title = "Caf\xC3\xA9 \xE2\x82\xAC ok";
    const std::string broken = "a\xC3(b\xFF" "c\xE2\x82";
    struct Case {
        const char* locale;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"C", title, "Caf? ? ok"},
        {"C", "plain", "plain"},
        {"C", "", ""},
        {"C", broken, "a?(b?c??"},
        {"C.utf8", title, title},
        {"C.utf8", broken, "a?(b?c??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
        EXPECT_EQ(Text(MakeLocalString(EncodingCast<UStringRef<UTF8>>(c.text))), c.expected);
    }
    // Through a composed text, as the dialogs use it.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const std::string key = "Title: {title}";
    const auto text = AppendArgument(UFormat(key.c_str()), EncodingCast<UStringRef<UTF8>>(title));
    EXPECT_EQ(Text(MakeLocalString(text)), "Title: Caf? ? ok");
}

}  // namespace
