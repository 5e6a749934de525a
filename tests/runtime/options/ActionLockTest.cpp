// The action lock: the texts of "__LockState" and what they mean, the
// initial state from the masthead, the older global options carried over,
// the controller and the exempt sites.
#include <gtest/gtest.h>

#include <string>

#include "../TestConfigFile.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/options/OptionsManager.h"

namespace {

using testconfig::TestConfigFile;

constexpr const char* cLockKey = "__LockState";
// The effective date of every state the tests store themselves. A state that still carries it
// afterwards has not been rewritten.
constexpr const char* cDate = "Mon, 01 Jun 2026 10:00:00 +0000";

// The text's zone offset counts, so 08:30:00 +0200 and 06:30:00 +0000 give the same Instant.
Instant At(const char* text) { return Instant(TextToTime(ConstData(text))); }

class ActionLockTest : public ::testing::Test {
protected:
    // One manager serves all tests in the process, so a test that depends on state held in it has
    // to set or reset that state first.
    static OptionsManager& Options() { return OptionsManager::The(); }
    // Replaces the whole configuration with a single dated lock state, so nothing left by an
    // earlier row can influence the next read.
    void StoreLock(const std::string& value) {
        m_config.Clear();
        m_config.SetDatedSetting(cLockKey, value, cDate);
        m_config.Write();
    }
    TestConfigFile m_config;
};

// The words for on and off match in any case; other text has to parse as a time, which may carry
// its own zone offset.
TEST_F(ActionLockTest, StoredTextsAndTheirMeaning) {
    struct Row {
        std::string stored;
        bool read;
        Instant expiry;
    };
    const Row rows[] = {
        {"TRUE", true, OptionsManager::cActionLockForever},
        {"true", true, OptionsManager::cActionLockForever},
        {"False", true, OptionsManager::cActionLockOff},
        {"fALSE", true, OptionsManager::cActionLockOff},
        {"Tue, 02 Jun 2026 08:30:00 +0200", true, At("Tue, 02 Jun 2026 06:30:00 +0000")},
        {"yes", false, Instant(123)},
        {"tomorrow", false, Instant(123)},
        {"", false, Instant(123)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        StoreLock(row.stored);
        // 123 is a marker that no valid row expects. Finding it unchanged after a failed read
        // shows that the output argument is left alone on failure.
        Instant expiry(123);
        EXPECT_EQ(Options().GetActionLockExpireDate(expiry), row.read);
        EXPECT_EQ(expiry, row.expiry);
    }
    // With no setting in the file at all, the read fails just as it does for an empty text.
    m_config.Clear();
    m_config.Write();
    Instant expiry(123);
    EXPECT_FALSE(Options().GetActionLockExpireDate(expiry));
}

TEST_F(ActionLockTest, OverLongStateIsResetToEmpty) {
    // One character too many: the read fails and also replaces the stored text with an empty one.
    // Text that merely fails to parse stays in the file, as the 62-character case shows.
    StoreLock(std::string(63, 'x'));
    Instant expiry(5);
    EXPECT_FALSE(Options().GetActionLockExpireDate(expiry));
    EXPECT_EQ(m_config.StoredValue(cLockKey), std::string(""));
    // 62 characters are still read (and here are no time).
    StoreLock(std::string(62, 'x'));
    EXPECT_FALSE(Options().GetActionLockExpireDate(expiry));
    EXPECT_EQ(m_config.StoredValue(cLockKey), std::string(62, 'x'));
}

// Times are written in UTC whatever zone they were given in: 01:02:03 -0500 is stored as 06:02:03
// +0000. Reading the text back must give the same expiry.
TEST_F(ActionLockTest, WritingTheState) {
    OptionsManager& options = Options();
    Instant effective = At("Mon, 01 Jun 2026 12:00:00 +0000");
    struct Row {
        Instant expiry;
        const char* stored;
    };
    const Row rows[] = {
        {OptionsManager::cActionLockForever, "true"},
        {OptionsManager::cActionLockOff, "false"},
        {At("Wed, 03 Jun 2026 01:02:03 -0500"), "Wed, 03 Jun 2026 06:02:03 +0000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // Starting empty makes each row the first state written, so no earlier state's date can
        // decide whether it is accepted.
        m_config.Clear();
        m_config.Write();
        EXPECT_TRUE(options.SetActionLockExpireDate(row.expiry, effective));
        EXPECT_EQ(m_config.StoredValue(cLockKey), std::string(row.stored));
        std::optional<std::string> date = m_config.StoredDate(cLockKey);
        ASSERT_TRUE(date.has_value());
        // The dates are compared as times, so the test does not depend on how the date is spelled
        // in the file.
        EXPECT_EQ(Instant(TextToTime(ConstData(*date))), effective);
        Instant expiry;
        EXPECT_TRUE(options.GetActionLockExpireDate(expiry));
        EXPECT_EQ(expiry, row.expiry);
    }
    // A change dated before the stored one is refused.
    EXPECT_FALSE(options.SetActionLockExpireDate(OptionsManager::cActionLockOff, At("Sun, 31 May 2026 00:00:00 +0000")));
    // The file still holds the state of the last row, effective 1 June 12:00, so the order of the
    // rows matters to this check.
    EXPECT_EQ(m_config.StoredValue(cLockKey), std::string("Wed, 03 Jun 2026 06:02:03 +0000"));
}

// An empty or unreadable masthead value gives a lock that expires at the given moment. A number is
// a duration in seconds: "3600" at 10:00 gives an expiry of 11:00.
TEST_F(ActionLockTest, InitialStateFromTheMasthead) {
    OptionsManager& options = Options();
    Instant now = At("Mon, 01 Jun 2026 10:00:00 +0000");
    struct Row {
        const char* masthead;
        Instant expiry;
    };
    const Row rows[] = {
        {"", now},
        {"on", OptionsManager::cActionLockForever},
        {"ON", OptionsManager::cActionLockForever},
        {"Off", OptionsManager::cActionLockOff},
        {"3600", now + TimeInterval::Seconds(3600)},
        {"soon", now},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.masthead);
        m_config.Clear();
        m_config.Write();
        // The masthead value has to be set first, since the next call turns it into the stored
        // state. The file must be empty by then, because an existing state is kept.
        options.SetActionLockInitialMastheadValue(row.masthead);
        options.SetActionLockInitial(now);
        Instant expiry;
        EXPECT_TRUE(options.GetActionLockExpireDate(expiry));
        EXPECT_EQ(expiry, row.expiry);
        // The initial state is dated at the epoch, so any later change wins.
        std::optional<std::string> date = m_config.StoredDate(cLockKey);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(Instant(TextToTime(ConstData(*date))), Instant(0));
    }
}

TEST_F(ActionLockTest, InitialStateLeavesAStoredStateAlone) {
    OptionsManager& options = Options();
    StoreLock("false");
    options.SetActionLockInitialMastheadValue("on");
    options.SetActionLockInitial(At("Mon, 01 Jun 2026 10:00:00 +0000"));
    EXPECT_EQ(m_config.StoredValue(cLockKey), std::string("false"));
    // The unchanged date shows that the state was not even rewritten with the same text.
    EXPECT_EQ(m_config.StoredDate(cLockKey), std::string(cDate));
}

TEST_F(ActionLockTest, OlderLockOptionsAreCarriedOverOnce) {
    OptionsManager& options = Options();
    // Both older options count microseconds since 1970. The values are whole seconds, so they
    // survive the trip through the stored date texts, which carry no fractions.
    m_config.SetGlobalOption("ActionLockExpire", "1780308000000000");  // 2026-06-01 10:00:00 UTC
    m_config.SetGlobalOption("ActionLockEffective", "1780000000000000");
    m_config.Write();
    options.TransferOldActionLock();
    Instant expiry;
    ASSERT_TRUE(options.GetActionLockExpireDate(expiry));
    EXPECT_EQ(expiry, Instant(int64_t(1780308000000000)));
    std::optional<std::string> date = m_config.StoredDate(cLockKey);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(Instant(TextToTime(ConstData(*date))), Instant(int64_t(1780000000000000)));

    // With a state stored nothing more is carried over.
    m_config.SetGlobalOption("ActionLockExpire", "0");
    m_config.SetDatedSetting(cLockKey, "false", cDate);
    m_config.Write();
    options.TransferOldActionLock();
    EXPECT_EQ(m_config.StoredValue(cLockKey), std::string("false"));

    // Without the older option nothing is written.
    m_config.Clear();
    m_config.Write();
    options.TransferOldActionLock();
    // Checks for a missing setting, not an empty one: the transfer must not create the key.
    EXPECT_FALSE(m_config.StoredValue(cLockKey).has_value());
}

// Known words match in any case and are stored as given, so "NOBODY" keeps its capitals. Unknown
// or empty text selects nobody and is stored as "nobody".
TEST_F(ActionLockTest, Controller) {
    OptionsManager& options = Options();
    struct Row {
        const char* text;
        OptionsManager::ActionLockController controller;
        const char* stored;
    };
    const Row rows[] = {
        {"Console", OptionsManager::ActionLockControllerConsole, "Console"},
        {"client", OptionsManager::ActionLockControllerClient, "client"},
        {"NOBODY", OptionsManager::ActionLockControllerNobody, "NOBODY"},
        {"admin", OptionsManager::ActionLockControllerNobody, "nobody"},
        {"", OptionsManager::ActionLockControllerNobody, "nobody"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        options.SetActionLockController(row.text);
        EXPECT_EQ(options.GetActionLockController(), row.controller);
        EXPECT_EQ(m_config.StoredGlobal("ActionLockController"), std::string(row.stored));
    }
    // A null text is accepted and counts as nobody.
    options.SetActionLockController(nullptr);
    EXPECT_EQ(options.GetActionLockController(), OptionsManager::ActionLockControllerNobody);
}

TEST_F(ActionLockTest, ExemptSites) {
    OptionsManager& options = Options();
    // The list lives in the shared manager, so it is emptied before the first check.
    options.ResetActionLockOmit();
    EXPECT_FALSE(options.GetActionLockOmitSite("http://site.example/a"));
    options.SetActionLockOmitSite("http://site.example/a");
    // Adding the same site twice is allowed, and one reset below still removes it completely.
    options.SetActionLockOmitSite("http://site.example/a");
    EXPECT_TRUE(options.GetActionLockOmitSite("http://site.example/a"));
    // Byte comparison: another case is another site.
    EXPECT_FALSE(options.GetActionLockOmitSite("http://SITE.example/a"));
    options.ResetActionLockOmit();
    EXPECT_FALSE(options.GetActionLockOmitSite("http://site.example/a"));
}

}  // namespace
