// The deadline texts and the summary sentences of one action and of a set of
// actions, as the request dialog shows them, with a fixed now.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notifyui/text/ActionSummary.h"
#include "notifyui/text/FormattedDeadline.h"
#include "notifyui/text/UFormat.h"
#include "support/FreshRun.h"

namespace {

constexpr int64_t cSecond = 1000000;
constexpr int64_t cMinute = 60 * cSecond;
constexpr int64_t cHour = 60 * cMinute;
constexpr int64_t cDay = 24 * cHour;
const Instant cNow(int64_t{1766844000} * cSecond);

std::string Text(const AutoUString<UTF8>& text) { return std::string(reinterpret_cast<const char*>(text.Begin()), text.Length()); }

// The deadline by reference: GCC 12 at -O3 warns falsely (-Wuninitialized)
// about the copy of an empty optional.
ActionRequest Request(uint64_t id, const std::optional<int64_t>& deadlineFromNow, bool forceRun, bool restart,
                      bool shutdown, bool save) {
    NullOr<TimeObject> deadline;
    if (deadlineFromNow) deadline = TimeObject(cNow + TimeInterval(*deadlineFromNow), TimeZone(3600));
    return ActionRequest(id, deadline, EncodingCast<UStringRef<UTF8>>("title"), EncodingCast<UStringRef<UTF8>>("short"),
                         true, shutdown, restart, NullOr<SharedUString<UTF8>>(), forceRun, save,
                         NullOr<SharedUString<UTF8>>());
}

TEST(DeadlineText, EveryRangeAndItsBoundaries) {
    struct Case {
        int64_t remaining;
        bool precise;
        bool fromNow;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {-1, false, false, "Overdue"},
        {-1, true, false, "0 seconds"},
        {-1, true, true, "Running..."},
        {-1, false, true, "Overdue"},
        {0, false, false, "Now"},
        {5 * cMinute - 1, false, false, "Now"},
        {5 * cMinute - 1, false, true, "Now"},
        {0, true, false, "0 seconds"},
        {cSecond, true, false, "1 second"},
        {59 * cSecond + 999999, true, false, "59 seconds"},
        {cMinute, true, false, "1 minute, 0 seconds"},
        {cMinute + cSecond, true, false, "1 minute, 1 second"},
        {90 * cSecond, true, false, "1 minute, 30 seconds"},
        {2 * cMinute + cSecond, true, false, "2 minutes, 1 second"},
        {5 * cMinute - 1, true, false, "4 minutes, 59 seconds"},
        {5 * cMinute, false, false, "5 minutes"},
        {5 * cMinute, true, false, "5 minutes"},
        {cHour - 1, false, false, "59 minutes"},
        {cHour, false, false, "1 hour"},
        {2 * cHour - 1, false, false, "1 hour"},
        {23 * cHour + 59 * cMinute, false, false, "23 hours"},
        {24 * cHour, false, false, "1 day"},
        {47 * cHour, false, false, "1 day"},
        {48 * cHour, false, false, "2 days"},
        {400 * cDay, true, false, "400 days"},
        {3 * cHour, false, true, "3 hours from now"},
        {90 * cSecond, true, true, "1 minute, 30 seconds from now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remaining) + (c.precise ? " precise" : "") + (c.fromNow ? " fromNow" : ""));
        EXPECT_EQ(Text(FormattedDeadline(TimeInterval(c.remaining), c.precise, c.fromNow)), c.expected);
        EXPECT_EQ(Text(FormattedDeadline(cNow + TimeInterval(c.remaining), cNow, c.precise, c.fromNow)), c.expected);
    }
}

TEST(ActionSummary, OneActionSentences) {
    const std::string save = "You should save your work before running this action.  ";
    struct Case {
        std::optional<int64_t> deadline;
        bool forceRun, restart, shutdown, save;
        std::string expected;
    };
    const int64_t within = 3 * cHour;  // "3 hours"
    const int64_t soon = 2 * cMinute;  // near: "now", or forced "2 minutes, 0 seconds"
    const std::vector<Case> cases = {
        {{}, false, false, false, false, ""},
        {{}, false, false, false, true, save},
        {within, false, false, false, false, "This action must be run within 3 hours."},
        {within, false, false, false, true, save + "It must be run within 3 hours."},
        {{}, false, true, false, false, "This action will require a system restart."},
        {{}, false, true, false, true, save + "It will require a system restart."},
        {within, false, true, false, false, "This action will require a system restart and must be run within 3 hours."},
        {within, false, true, false, true, save + "It will require a system restart and must be run within 3 hours."},
        {{}, false, false, true, false, "This action will require a system shutdown."},
        {{}, false, false, true, true, save + "It will require a system shutdown."},
        {within, false, false, true, false, "This action will require a system shutdown and must be run within 3 hours."},
        {within, false, false, true, true, save + "It will require a system shutdown and must be run within 3 hours."},
        {soon, false, false, false, false, "This action must be run now."},
        {soon, false, false, false, true, save + "It must be run now."},
        {soon, false, true, false, false, "This action will require a system restart and must be run now."},
        {soon, false, true, false, true, save + "It will require a system restart and must be run now."},
        {soon, false, false, true, false, "This action will require a system shutdown and must be run now."},
        {soon, false, false, true, true, save + "It will require a system shutdown and must be run now."},
        {soon, true, false, false, false, "This action will be run automatically in 2 minutes, 0 seconds."},
        {within, true, false, false, true, save + "It will be run automatically in 3 hours."},
        {within, true, true, false, false, "This action will require a system restart and will be run automatically in 3 hours."},
        {within, true, true, false, true,
         save + "It will require a system restart and will be run automatically in 3 hours."},
        {within, true, false, true, false,
         "This action will require a system shutdown and will be run automatically in 3 hours."},
        {within, true, false, true, true,
         save + "It will require a system shutdown and will be run automatically in 3 hours."},
        // Restart wins over shutdown on one action.
        {{}, false, true, true, false, "This action will require a system restart."},
        // Exactly five minutes ahead is not near; a microsecond less is.
        {5 * cMinute, false, false, false, false, "This action must be run within 5 minutes."},
        {5 * cMinute - 1, false, false, false, false, "This action must be run now."},
        {-cSecond, true, false, false, false, "This action will be run automatically in 0 seconds."},
        {-cSecond, false, false, false, false, "This action must be run now."},
        {90 * cSecond, true, false, false, false, "This action will be run automatically in 1 minute, 30 seconds."},
        {47 * cHour, false, false, false, false, "This action must be run within 1 day."},
        {24 * cHour, false, false, false, false, "This action must be run within 1 day."},
        {23 * cHour + 59 * cMinute, false, false, false, false, "This action must be run within 23 hours."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ActionRequest request = Request(1, c.deadline, c.forceRun, c.restart, c.shutdown, c.save);
        EXPECT_EQ(Text(ActionSummary(request, cNow)), c.expected);
    }
}

// The several-actions sentence: a save part, an effect part and a deadline
// part, each worded for the selected or for all pending actions.
std::string SeveralExpected(bool all, bool save, int effect, int phrase, const std::string& deadline) {
    const char* saveParts[2] = {"You should save your work before running the selected actions.  ",
                                "You should save your work before running these actions.  "};
    const char* afterSave[3] = {"", "They will require a system restart when they are complete.  ",
                                "They will require a system shutdown when they are complete.  "};
    const char* alone[2][3] = {{"", "The selected actions will require a system restart when they are complete.  ",
                                "The selected actions will require a system shutdown when they are complete.  "},
                               {"", "The pending actions will require a system restart when they are complete.  ",
                                "The pending actions will require a system shutdown when they are complete.  "}};
    const std::string phrases[2][4] = {
        {"", "At least one of the selected actions must be run within " + deadline + ".",
         "At least one of the selected actions must be run now.",
         "At least one of the selected actions will be run automatically in " + deadline + "."},
        {"", "At least one of these actions must be run within " + deadline + ".",
         "At least one of these actions must be run now.",
         "At least one of these actions will be run automatically in " + deadline + "."}};
    return std::string(save ? saveParts[all] : "") + (save ? afterSave[effect] : alone[all][effect]) + phrases[all][phrase];
}

TEST(ActionSummary, SeveralActionsSentencesForEveryCondition) {
    std::set<std::string> distinct;
    for (int all = 0; all < 2; ++all) {
        for (int save = 0; save < 2; ++save) {
            for (int effect = 0; effect < 3; ++effect) {
                for (int phrase = 0; phrase < 4; ++phrase) {
                    // Action 1 carries the save mark and the deadline, 2 the
                    // restart, 3 the shutdown (with a restart, so shutdown wins).
                    std::vector<ActionRequest> requests;
                    const std::optional<int64_t> deadline =
                        phrase == 0 ? std::optional<int64_t>() : phrase == 2 ? 4 * cMinute : 2 * cHour;
                    requests.push_back(Request(1, deadline, phrase == 3, false, false, save));
                    requests.push_back(Request(2, {}, false, effect >= 1, false, false));
                    requests.push_back(Request(3, {}, false, effect == 2, effect == 2, false));
                    ActionRequestStore store;
                    store.UpdateActions(requests, cNow);
                    const std::string expected = SeveralExpected(all, save, effect, phrase, "2 hours");
                    SCOPED_TRACE(expected);
                    EXPECT_EQ(Text(ActionSummary({1, 2, 3}, store, all, cNow)), expected);
                    distinct.insert(expected);
                }
            }
        }
    }
    EXPECT_EQ(distinct.size(), 47u);
}

TEST(ActionSummary, SeveralActionsTakeTheEarliestDeadlineAndTheForcedMove) {
    ActionRequestStore store;
    store.UpdateActions({Request(5, 3 * cHour, false, false, false, false), Request(6, 90 * cSecond, true, false, false, false),
                         Request(7, 2 * cHour, false, true, false, false), Request(8, {}, false, false, true, false)},
                        cNow);
    // The forced one is moved to five minutes and is then the earliest.
    EXPECT_EQ(Text(ActionSummary({5, 6}, store, false, cNow)),
              "At least one of the selected actions will be run automatically in 5 minutes.");
    EXPECT_EQ(Text(ActionSummary({5, 7}, store, true, cNow)),
              "The pending actions will require a system restart when they are complete.  At least one of these "
              "actions must be run within 2 hours.");
    EXPECT_EQ(Text(ActionSummary({7, 8}, store, false, cNow)),
              "The selected actions will require a system shutdown when they are complete.  At least one of the "
              "selected actions must be run within 2 hours.");
    EXPECT_EQ(Text(ActionSummary({}, store, false, cNow)), "");
    EXPECT_EQ(Text(ActionSummary({}, store, true, cNow)), "");
    EXPECT_THROW(ActionSummary({5, 99}, store, false, cNow), NoSuchActionRequestID);
}

// The sentences are looked up once, at the first summary: run in a process
// of its own so that no earlier test has made one.
TEST(ActionSummaryFirstUse, TranslationsLoadedBeforeTheFirstSummaryAreUsed) {
    if (testsupport::RanInAFreshRun()) return;
    const std::string before =
        "This action will require a system restart.\tNeustart folgt.\n"
        "At least one of these actions must be run now.\tJetzt!\n";
    const FormatOverrideSet set(EncodingCast<UStringRef<UTF8>>(before));
    std::optional<FormatOverrideScope> scope(std::in_place, set, GlobalFormatOverrideContext());
    EXPECT_EQ(Text(ActionSummary(Request(1, {}, false, true, false, false), cNow)), "Neustart folgt.");
    ActionRequestStore store;
    store.UpdateActions({Request(1, cMinute, false, false, false, false)}, cNow);
    EXPECT_EQ(Text(ActionSummary({1}, store, true, cNow)), "Jetzt!");
    // A translation brought in later leaves the built sentences as they are.
    const std::string after = "This action will require a system shutdown.\tHerunterfahren.\n";
    const FormatOverrideSet late(EncodingCast<UStringRef<UTF8>>(after));
    const FormatOverrideScope lateScope(late, GlobalFormatOverrideContext());
    EXPECT_EQ(Text(ActionSummary(Request(1, {}, false, false, true, false), cNow)),
              "This action will require a system shutdown.");
}

}  // namespace
