#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeObject.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/IniDictionary.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/configuration/SettingArray.h"
#include "runtime/configuration/SettingName.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/configuration/ZIVSettingsContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

namespace {

using testconfig::ReadRegString;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr char cSettings[] = "Software\\Tavrel\\VornixClient\\Settings";
constexpr char cClient[] = "Software\\Tavrel\\VornixClient\\Settings\\Client";

// 2026-12-15 at the given hour and minute, UTC.
Instant At(int hour, int minute = 0) {
    constexpr int64_t cDay = 1797292800;  // 2026-12-15 00:00:00 UTC
    return Instant((cDay + hour * 3600 + minute * 60) * 1000000LL);
}

class Settings : public testconfig::EmptyClientFileTest {
protected:
    UnixPlatform::UnixSettingStore& store = UnixPlatform::ZIVSettingStore();
};

std::vector<std::string> Names(UnixSettingIterator it) {
    std::vector<std::string> names;
    for (; !it.Ended(); it.Next()) names.push_back(it.Current().SectionPath().CString());
    return names;
}

// ---- dated settings -----------------------------------------------------------

TEST_F(Settings, AnOlderSetIsRefusedAndAnEqualDateAccepted) {
    bool older = true;
    ASSERT_TRUE(store.Set("Client", "_A", "ten", At(10), &older));
    EXPECT_FALSE(older);
    EXPECT_FALSE(store.Set("Client", "_A", "nine", At(9), &older));
    EXPECT_TRUE(older);
    UnixSettingIterator it = store.Find("Client", "_A");
    ASSERT_FALSE(it.Ended());
    EXPECT_EQ(it.Current().Value(), "ten");
    EXPECT_EQ(it.Current().Date(), At(10));
    ASSERT_TRUE(store.Set("Client", "_A", "ten again", At(10), &older));
    EXPECT_FALSE(older);
    EXPECT_EQ(store.Find("Client", "_A").Current().Value(), "ten again");
    // The date is stored as a mail-style text in the local zone.
    EXPECT_EQ(Instant(TextToTime(ConstData(ReadRegString(std::string(cClient) + "\\_A", "effective date")))), At(10));
}

TEST_F(Settings, ADeletedSettingKeepsItsDateAndRefusesOlderChanges) {
    ASSERT_TRUE(store.Set("Client", "_A", "v", At(10), nullptr));
    bool older = true;
    ASSERT_TRUE(store.Clear("Client", "_A", At(11), &older, false));
    EXPECT_FALSE(older);
    std::string section = std::string(cClient) + "\\_A";
    EXPECT_EQ(ReadRegString(section, "value"), "<missing>");
    EXPECT_NE(ReadRegString(section, "effective date"), "<missing>");
    UnixSettingIterator it = store.Find("Client", "_A");
    ASSERT_FALSE(it.Ended());
    EXPECT_TRUE(it.Current().Exists());
    EXPECT_TRUE(it.Current().Deleted());
    bool found = true;
    ZIVClientSettingStore().GetString("_A", found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(store.Set("Client", "_A", "w", At(10, 30), &older));
    EXPECT_TRUE(older);
    EXPECT_TRUE(store.Set("Client", "_A", "w", At(11), &older));
    EXPECT_EQ(store.Find("Client", "_A").Current().Value(), "w");
}

TEST_F(Settings, AnOlderClearIsAcceptedAsDone) {
    ASSERT_TRUE(store.Set("Client", "_A", "v", At(10), nullptr));
    std::string before = ReadWholeFile(m_client);
    bool older = false;
    EXPECT_TRUE(store.Clear("Client", "_A", At(9), &older, false));
    EXPECT_TRUE(older);
    EXPECT_EQ(ReadWholeFile(m_client), before);
    // Forced, the date does not count and the setting is gone.
    EXPECT_TRUE(store.Clear("Client", "_A", At(9), &older, true));
    EXPECT_FALSE(older);
    EXPECT_TRUE(store.Find("Client", "_A").Ended());
    EXPECT_EQ(ReadWholeFile(m_client).find("_A"), std::string::npos);
}

TEST_F(Settings, OnlyValueAndOnlyDateLeaveTheOtherKeyAlone) {
    ASSERT_TRUE(store.Set("Client", "_A", "v", At(10), nullptr));
    ASSERT_TRUE(store.SetValueOnly("Client", "_A", "w"));
    EXPECT_EQ(store.Find("Client", "_A").Current().Date(), At(10));
    ASSERT_TRUE(store.SetDateOnly("Client", "_A", At(8)));
    UnixSettingIterator it = store.Find("Client", "_A");
    EXPECT_EQ(it.Current().Value(), "w");
    EXPECT_EQ(it.Current().Date(), At(8));
    // A setting with a value and no date accepts any date.
    ASSERT_TRUE(store.SetValueOnly("Client", "_B", "x"));
    EXPECT_TRUE(store.Find("Client", "_B").Current().Exists());
    EXPECT_FALSE(store.Find("Client", "_B").Current().HasDate());
    EXPECT_TRUE(store.Set("Client", "_B", "y", At(0), nullptr));
}

TEST_F(Settings, RemovingAndResettingWalkEverySettingOfTheSubsection) {
    ASSERT_TRUE(store.Set("Client", "_A", "a", At(10), nullptr));
    ASSERT_TRUE(store.Set("Client", "_B", "b", At(10), nullptr));
    ASSERT_TRUE(store.Clear("Client", "_C", At(10), nullptr, false));
    ASSERT_TRUE(store.Set("Other", "_D", "d", At(10), nullptr));

    ASSERT_TRUE(store.ResetDates("Client"));
    EXPECT_TRUE(store.Find("Client", "_C").Ended());  // deleted: now gone entirely
    EXPECT_FALSE(store.Find("Client", "_A").Current().HasDate());
    EXPECT_TRUE(store.Set("Client", "_A", "earlier", At(1), nullptr));
    EXPECT_TRUE(store.Find("Other", "_D").Current().HasDate());

    ASSERT_TRUE(store.RemoveSettings("Client"));
    EXPECT_TRUE(store.Find("Client", "_A").Ended());
    EXPECT_TRUE(store.Find("Client", "_B").Ended());
    std::string file = ReadWholeFile(m_client);
    EXPECT_EQ(file.find("Client\\_"), std::string::npos);
    EXPECT_NE(file.find("Other\\_D"), std::string::npos);
    ASSERT_TRUE(store.RemoveSettings());
    EXPECT_EQ(ReadWholeFile(m_client), "\n");
}

TEST_F(Settings, EnumerationTakesTheFirstSectionAndSkipsOthers) {
    WriteWholeFile(m_client, std::string("[") + cClient + "\\_First]\nvalue = 1\n" +  //
                                 "[" + cSettings + "\\Clients\\_X]\nvalue = 2\n" +   //
                                 "[" + cClient + "\\_Deep\\More]\nvalue = 3\n" +     //
                                 "[" + cSettings + "\\Lonely]\nvalue = 4\n" +        //
                                 "[" + cClient + "\\_Second]\nvalue = 5\n" +         //
                                 "[software\\tavrel\\vornixclient\\settings\\Client\\_Case]\nvalue = 6\n");
    EXPECT_EQ(Names(store.Iterate("Client")),
              (std::vector<std::string>{std::string(cClient) + "\\_First", std::string(cClient) + "\\_Second"}));
    EXPECT_EQ(Names(store.IterateAll()),
              (std::vector<std::string>{std::string(cClient) + "\\_First", std::string(cSettings) + "\\Clients\\_X",
                                        std::string(cClient) + "\\_Second"}));
    // Lookups ignore case; enumeration does not.
    EXPECT_FALSE(store.Find("Client", "_Case").Ended());
}

// Another process saved a newer change after this one loaded the file: an
// older change of this process must not replace it, whether it sets or
// deletes.
TEST_F(Settings, AnOlderChangeLosesToANewerOneAnotherProcessSaved) {
    ASSERT_TRUE(store.Set("Client", "_A", "ten", At(10), nullptr));
    ASSERT_TRUE(store.Set("Client", "_B", "ten", At(10), nullptr));
    std::string section = std::string(cClient) + "\\_";
    std::string date = TimeToText(At(12), TimeZone::Local()).CString();
    struct Row {
        const char* name;
        bool set;
    } rows[] = {{"_A", true}, {"_B", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The other process's save, as this process does not know it yet.
        std::string other = "[" + section.substr(0, section.size() - 1) + row.name + "]\nvalue = twelve\n" +
                            "effective date = " + EncodeToFileFormat(date) + "\n";
        std::string text = ReadWholeFile(m_client);
        size_t start = text.find("[" + section.substr(0, section.size() - 1) + row.name + "]");
        ASSERT_NE(start, std::string::npos);
        size_t end = text.find("\n[", start + 1);
        text.replace(start, end == std::string::npos ? std::string::npos : end + 1 - start, other);
        WriteWholeFile(m_client, text);
        bool older = false;
        if (row.set) {
            EXPECT_FALSE(store.Set("Client", row.name, "eleven", At(11), &older));
        } else {
            EXPECT_TRUE(store.Clear("Client", row.name, At(11), &older, false));
        }
        EXPECT_TRUE(older);
        ResetConfigurationForTesting();
        UnixSettingIterator it = store.Find("Client", row.name);
        ASSERT_FALSE(it.Ended());
        EXPECT_EQ(it.Current().Value(), "twelve");
        EXPECT_EQ(it.Current().Date(), At(12));
    }
}

// Dated settings the relay file alone holds are walked as well as found.
TEST_F(Settings, EnumerationWalksTheRelaysSettingsToo) {
    std::string relay = dir / "relay.ini";
    WriteWholeFile(relay, std::string("[") + cClient + "\\_Mine]\nvalue = r\n" +  //
                              "[" + cClient + "\\_RelayOnly]\nvalue = r\n" +      //
                              "[" + cClient + "\\_RelayToo]\nvalue = r\n");
    setenv("ZIVRelayConfigPath", relay.c_str(), 1);
    WriteWholeFile(m_client, std::string("[") + cClient + "\\_Mine]\nvalue = c\n" +  //
                                 "[" + cClient + "\\_Own]\nvalue = c\n");
    ResetConfigurationForTesting();
    EXPECT_FALSE(store.Find("Client", "_RelayOnly").Ended());
    std::vector<std::string> expected = {std::string(cClient) + "\\_Mine", std::string(cClient) + "\\_Own",
                                         std::string(cClient) + "\\_RelayOnly",
                                         std::string(cClient) + "\\_RelayToo"};
    EXPECT_EQ(Names(store.Iterate("Client")), expected);
    EXPECT_EQ(Names(store.IterateAll()), expected);
    // Resetting the dates walks them too, and the walk meets each once.
    std::vector<std::string> values;
    for (UnixSettingIterator it = store.Iterate("Client"); !it.Ended(); it.Next()) {
        values.push_back(it.Current().Value().CString());
        ASSERT_TRUE(it.Current().ResetDate());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"c", "c", "r", "r"}));
    unsetenv("ZIVRelayConfigPath");
}

TEST_F(Settings, AHandEditedDateThatIsNoDateThrows) {
    WriteWholeFile(m_client, std::string("[") + cClient + "\\_A]\nvalue = 1\neffective date = yesterday\n");
    EXPECT_ANY_THROW(store.Find("Client", "_A"));
    bool found = false;
    EXPECT_ANY_THROW(ZIVClientSettingStore().GetString("_A", found));
}

// ---- option sections ------------------------------------------------------

TEST_F(Settings, DatedOptionSectionsTypeTheirValues) {
    ZIVDatedSubsectionStore& client = ZIVClientSettingStore();
    ASSERT_TRUE(client.SetUInt32("_N", 4000000000u));
    ASSERT_TRUE(client.SetUInt64("_Big", 18446744073709551615ull));
    ASSERT_TRUE(client.SetBool("_Yes", true));
    ASSERT_TRUE(client.SetFileLocation("_Path", FileLocation("/opt/x/")));
    bool found = false;
    EXPECT_EQ(client.GetUInt32("_N", found), 4000000000u);
    EXPECT_TRUE(found);
    EXPECT_EQ(client.GetUInt64("_Big", found, false), 18446744073709551615ull);
    EXPECT_TRUE(client.GetBool("_Yes", found));
    EXPECT_STREQ(client.GetFileLocation("_Path", found).FullPathName(), "/opt/x");
    // Anything but a whole decimal numeral (0 or 1 for yes/no) is not found.
    struct Row {
        const char* text;
        bool u32;
        bool boolean;
    } rows[] = {{"12ab", false, false}, {"", false, false}, {"2", true, false}, {"1", true, true},
                {"4294967296", false, false}, {" 1", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(client.SetString("_T", row.text));
        client.GetUInt32("_T", found);
        EXPECT_EQ(found, row.u32);
        client.GetBool("_T", found);
        EXPECT_EQ(found, row.boolean);
    }
    EXPECT_EQ(client.GetUInt32WithDefault("_T", 9), 9u);
    EXPECT_EQ(client.GetUInt32WithMinMaxDefault("_N", 0, 10, 7), 7u);
    EXPECT_EQ(client.GetUInt32WithMinMaxDefault("_N", 0, 4000000000u, 7), 4000000000u);
    EXPECT_EQ(client.GetStringWithDefault("_Missing", "dflt"), "dflt");
    EXPECT_TRUE(client.GetBoolWithDefault("_Missing", true));
    EXPECT_STREQ(client.GetFileLocationWithDefault("_Missing", FileLocation("/d")).FullPathName(), "/d");
    EXPECT_EQ(client.GetUInt64WithMinMaxDefault("_Big", 0, 5, 3, false), 3u);
}

TEST_F(Settings, PlainKeySectionsReadNumbersByTheirOwnRules) {
    UnixPlatform::UnixZIVSubsectionStore& global = UnixPlatform::ZIVGlobalOptionStore();
    ASSERT_TRUE(global.SetString("Two", "2"));
    ASSERT_TRUE(global.SetString("Mixed", "12ab"));
    bool found = false;
    EXPECT_TRUE(global.GetBool("Two", found));
    EXPECT_TRUE(found);
    EXPECT_EQ(global.GetUInt32("Mixed", found), 12u);
    EXPECT_TRUE(found);
    global.GetUInt64("Mixed", found, false);
    EXPECT_FALSE(found);
    ASSERT_TRUE(global.SetUInt64("ComputerId", 12345678901234ull));
    EXPECT_EQ(global.GetUInt64("ComputerId", found, false), 12345678901234ull);
    EXPECT_EQ(ReadRegString("Software\\Tavrel\\VornixClient\\GlobalOptions", "ComputerId"), "12345678901234");
    // Texts of any length come back whole.
    std::string longText(20000, 'z');
    ASSERT_TRUE(global.SetString("Long", longText));
    EXPECT_EQ(std::string(global.GetString("Long", found).CString()), longText);
    EXPECT_TRUE(global.Flush() && global.ResetDates());
}

// ---- names the file cannot hold -------------------------------------------

TEST_F(Settings, NamesThatWouldBreakTheFileAreRefused) {
    ASSERT_TRUE(store.Set("Client", "_Good", "v", At(10), nullptr));
    std::string before = ReadWholeFile(m_client);
    const std::string names[] = {"a\nb", "a\r", "x]\n[Software\\Evil", "a]", ";x", "#x", "[x", "a:b",
                                 std::string("a\0b", 3)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ConstData bad(name);
        EXPECT_THROW(store.Set("Client", bad, "v", At(10), nullptr), InvalidSettingName);
        EXPECT_THROW(store.Set(bad, "_A", "v", At(10), nullptr), InvalidSettingName);
        EXPECT_THROW(store.SetValueOnly("Client", bad, "v"), InvalidSettingName);
        EXPECT_THROW(store.SetDateOnly("Client", bad, At(10)), InvalidSettingName);
        EXPECT_THROW(store.Clear("Client", bad, At(10), nullptr, false), InvalidSettingName);
        if (name.find('\0') == std::string::npos) {
            EXPECT_THROW(SetSettingValueString(name.c_str(), "v"), InvalidSettingName);
            EXPECT_THROW(ZIVClientSettingStore().SetString(name.c_str(), "v"), InvalidSettingName);
        }
    }
    EXPECT_THROW(UnixPlatform::ZIVGlobalOptionStore().SetString("a=b", "v"), InvalidSettingName);
    EXPECT_THROW(UnixPlatform::ZIVGlobalOptionStore().SetUInt32("[x", 1), InvalidSettingName);
    EXPECT_EQ(ReadWholeFile(m_client), before);
    // Other odd names are fine.
    EXPECT_TRUE(store.Set("Client", "a b=c;d#e\\f", "v", At(10), nullptr));
    EXPECT_TRUE(IsSafeSettingName("x[y"));
}

// ---- lists ----------------------------------------------------------------

TEST_F(Settings, ASettingArrayHoldsTheValuesOfASubsection) {
    ASSERT_TRUE(store.Set("Administrators", "one", "http://a/", At(1), nullptr));
    ASSERT_TRUE(store.Set("Administrators", "two", "http://b/", At(1), nullptr));
    ASSERT_TRUE(store.Clear("Administrators", "three", At(1), nullptr, false));
    ASSERT_TRUE(store.Set("Administrators", "four", "", At(1), nullptr));
    SettingArray admins("Administrators");
    ASSERT_EQ(admins.GetCount(), 3u);
    EXPECT_EQ(admins.Get(0), "http://a/");
    EXPECT_EQ(admins.Get(1), "http://b/");
    EXPECT_EQ(admins.Get(2), "");
    EXPECT_THROW(admins.Get(3), BadIndex);
    EXPECT_TRUE(admins.Find("http://b/"));
    EXPECT_FALSE(admins.Find("http://B/"));
    EXPECT_EQ(SettingArray(nullptr).GetCount(), 0u);
    ZIVSettingsContext context;
    EXPECT_EQ(&context.Settings(), &store);
}

// ---- client-setting accessors ----------------------------------------------

class ClientSettings : public Settings {
protected:
    std::string Section(const char* name) { return std::string(cClient) + "\\" + name; }
    void Store(const char* name, const char* value) {
        ASSERT_TRUE(store.Set("Client", name, value, At(10), nullptr));
    }
};

TEST_F(ClientSettings, NumbersAreCorrectedAndWrittenBack) {
    struct Row {
        const char* stored;  // null: no setting
        uint32_t value;
        bool result;
        const char* after;  // the stored value afterwards
    } rows[] = {
        {nullptr, 120, false, nullptr},
        {"", 120, true, ""},
        {"   ", 120, true, "   "},
        {"  45", 45, true, "  45"},
        {"600", 600, true, "600"},
        {"700", 600, true, "600"},
        {"0", 1, true, "1"},
        {"4x", 120, true, "120"},
        {"45 ", 120, true, "120"},
        {"-5", 120, true, "120"},
        {"0000000000000000000000000000001", 120, true, "120"},  // 31 characters
        {"000000000000000000000000000001", 1, true, "000000000000000000000000000001"},
        {"1234567890123456789012345678901234567890", 120, true, "120"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(none)");
        store.RemoveSettings("Client");
        if (row.stored) Store("_ZIVClient_Test_Seconds", row.stored);
        std::string before = ReadWholeFile(m_client);
        uint32_t value = 0;
        EXPECT_EQ(GetSettingValueNumeric("_ZIVClient_Test_Seconds", value, 1, 600, 120), row.result);
        EXPECT_EQ(value, row.value);
        if (!row.after) {
            EXPECT_EQ(ReadWholeFile(m_client), before);
            continue;
        }
        EXPECT_EQ(ReadRegString(Section("_ZIVClient_Test_Seconds"), "value"), row.after);
        if (std::string(row.after) == row.stored) {
            EXPECT_EQ(ReadWholeFile(m_client), before);
        }
        // A write-back keeps the effective date.
        EXPECT_EQ(store.Find("Client", "_ZIVClient_Test_Seconds").Current().Date(), At(10));
    }
    // A default below the minimum becomes the minimum.
    Store("_X", "x");
    uint32_t value = 0;
    EXPECT_TRUE(GetSettingValueNumeric("_X", value, 5, 9, 2));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(ReadRegString(Section("_X"), "value"), "5");
}

TEST_F(ClientSettings, YesNoSettingsAreNumbersFromZeroToOne) {
    Store("_Two", "2");
    bool value = false;
    EXPECT_TRUE(GetSettingValueBoolean("_Two", value, false));
    EXPECT_TRUE(value);
    EXPECT_EQ(ReadRegString(Section("_Two"), "value"), "1");
    Store("_X", "x");
    EXPECT_TRUE(GetSettingValueBoolean("_X", value, true));
    EXPECT_TRUE(value);
    EXPECT_EQ(ReadRegString(Section("_X"), "value"), "1");
    EXPECT_FALSE(GetSettingValueBoolean("_Missing", value, false));
    EXPECT_FALSE(value);
    ASSERT_TRUE(SetSettingValueBoolean("_B", false));
    EXPECT_EQ(ReadRegString(Section("_B"), "value"), "0");
    ASSERT_TRUE(SetSettingValueNumeric("_N", 4294967295u));
    EXPECT_EQ(ReadRegString(Section("_N"), "value"), "4294967295");
}

TEST_F(ClientSettings, TextsNeedTwoSpareBytesInTheBuffer) {
    Store("_T", "abcde");
    char buffer[8];
    bool found = false;
    EXPECT_FALSE(GetSettingValueString("_T", buffer, 6, found));
    EXPECT_TRUE(found);
    ASSERT_TRUE(GetSettingValueString("_T", buffer, 7, found));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_FALSE(GetSettingValueString("_Missing", buffer, sizeof buffer, found));
    EXPECT_FALSE(found);
    std::string longText(16382, 'q');
    ASSERT_TRUE(SetSettingValueString("_Long", longText.c_str()));
    std::vector<char> big(16384);
    ASSERT_TRUE(GetSettingValueString("_Long", big.data(), 16384, found));
    EXPECT_EQ(std::string(big.data()), longText);
}

TEST_F(ClientSettings, AFutureEffectiveDateRefusesTheWrite) {
    ASSERT_TRUE(store.Set("Client", "_F", "future", Instant::Now() + TimeInterval(3600LL * 1000000), nullptr));
    std::string before = ReadWholeFile(m_client);
    EXPECT_FALSE(SetSettingValueString("_F", "now"));
    EXPECT_EQ(ReadWholeFile(m_client), before);
}

TEST_F(ClientSettings, PathsAndDatesHaveTheirOwnAccessors) {
    FileLocation location;
    EXPECT_FALSE(GetSettingValueFileLocation("_P", location, FileLocation("/default")));
    EXPECT_STREQ(location.FullPathName(), "/default");
    ASSERT_TRUE(SetSettingValueFileLocation("_P", FileLocation("/opt/lib")));
    EXPECT_TRUE(GetSettingValueFileLocation("_P", location, FileLocation("/default")));
    EXPECT_STREQ(location.FullPathName(), "/opt/lib");

    Store("_D", "v");
    char buffer[32];
    bool found = false;
    ASSERT_TRUE(GetSettingDateString("_D", buffer, sizeof buffer, found));
    EXPECT_TRUE(found);
    EXPECT_STREQ(buffer, "Tue, 15 Dec 2026 10:00:00 +0000");
    EXPECT_FALSE(GetSettingDateString("_D", buffer, 31, found));
    ASSERT_TRUE(SetSettingDateString("_D", "Wed, 16 Dec 2026 08:30:00 +0100"));
    ASSERT_TRUE(GetSettingDateString("_D", buffer, sizeof buffer, found));
    EXPECT_STREQ(buffer, "Wed, 16 Dec 2026 07:30:00 +0000");
    EXPECT_EQ(store.Find("Client", "_D").Current().Value(), "v");
    EXPECT_FALSE(SetSettingDateString("_None", "Wed, 16 Dec 2026 08:30:00 +0100"));
    EXPECT_FALSE(GetSettingDateString("_None", buffer, sizeof buffer, found));
    EXPECT_FALSE(found);
    EXPECT_ANY_THROW(SetSettingDateString("_D", "not a date"));
    // A setting without a date exists but gives no date text.
    ASSERT_TRUE(store.SetValueOnly("Client", "_U", "v"));
    EXPECT_FALSE(GetSettingDateString("_U", buffer, sizeof buffer, found));
    EXPECT_TRUE(found);
}

// ---- platform functions -----------------------------------------------------

TEST(PlatformSettings, LocationsPriorityAndMasthead) {
    EXPECT_EQ(UnixPlatform::SetTaskPriority(2), 2);
    EXPECT_EQ(UnixPlatform::GetTaskPriority(), 2);
    UnixPlatform::SetTaskPriority(0);
    EXPECT_STREQ(UnixPlatform::GetDefaultStorageLocation().FullPathName(), "/var/opt/ZIVClient");
    EXPECT_STREQ(UnixPlatform::GetDefaultLibLocation().FullPathName(), "/opt/ZIVClient/ZIVLib");
    EXPECT_FALSE(UnixPlatform::GetUseUrlMoniker());

    TempDir dir;
    testsupport::ActionMastheadPathOverride noMasthead(std::nullopt);
    EXPECT_TRUE(UnixPlatform::ActionMasthead().IsEmpty());
    EXPECT_FALSE(UnixPlatform::SetActionMasthead(FileLocation((dir / "new.avtm").c_str())));
    setenv("ZIVClientActionMastheadPath", (dir / "actionsite.avtm").c_str(), 1);
    EXPECT_STREQ(UnixPlatform::ActionMasthead().FullPathName(), (dir / "actionsite.avtm").c_str());
    // Kept from then on.
    setenv("ZIVClientActionMastheadPath", (dir / "other.avtm").c_str(), 1);
    EXPECT_STREQ(UnixPlatform::ActionMasthead().FullPathName(), (dir / "actionsite.avtm").c_str());

    WriteWholeFile(dir / "actionsite.avtm", "old masthead");
    WriteWholeFile(dir / "new.avtm", "new masthead");
    EXPECT_TRUE(UnixPlatform::SetActionMasthead(FileLocation((dir / "new.avtm").c_str())));
    EXPECT_EQ(ReadWholeFile(dir / "actionsite.avtm"), "new masthead");
    EXPECT_TRUE(PathExists(dir / "new.avtm"));
    EXPECT_TRUE(UnixPlatform::SetActionMasthead(FileLocation((dir / "ACTIONSITE.avtm").c_str())));
    EXPECT_FALSE(UnixPlatform::SetActionMasthead(FileLocation((dir / "missing.avtm").c_str())));
    EXPECT_EQ(ReadWholeFile(dir / "actionsite.avtm"), "new masthead");
}

}  // namespace
