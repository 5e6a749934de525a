// The client-settings catalogue, row by row. The expected rows come from
// client_settings.tsv, transcribed from the settings catalogue on its own;
// every row is checked against the code's table and then exercised through
// the configuration file: below the minimum, above the maximum, not a number,
// empty, absent and in range, each read through the code's reader for that
// row (the options manager's getter where it has one) and the file examined
// afterwards for what was written back.
#include "runtime/options/ClientSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../TestConfigFile.h"
#include "runtime/configuration/ConfigurationNumber.h"
#include "runtime/configuration/ConfigurationString.h"
#include "runtime/options/OptionsManager.h"

namespace {

using testconfig::TestConfigFile;

// One line of the catalogue, with the members in column order. The numeric columns stay text
// because their meaning depends on the kind, and a default may be a marker such as "(empty)",
// "(absent)", "(computerid)" or "(caller)" instead of a value.
struct CatalogueRow {
    std::string key;
    std::string kind;
    std::string minimum;
    std::string maximum;
    std::string defaultValue;
    bool writeBack = false;
    std::string reader;
};

// Splits each line at its tabs, skipping blank lines and those that begin with "#". A malformed
// line is reported and dropped, while loading goes on so that one run shows every bad line.
std::vector<CatalogueRow> LoadCatalogue() {
    std::string text = testsupport::ReadWholeFile(std::string(ZIV_TEST_SOURCE_DIR) + "/runtime/client_settings.tsv");
    std::vector<CatalogueRow> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        // std::getline yields no cell after a final tab, so a line whose last column is empty has
        // six fields and is rejected. The reader column must therefore always hold something.
        if (fields.size() != 7) {
            ADD_FAILURE() << "malformed catalogue line: " << line;
            continue;
        }
        // Just the exact word "yes" turns write-back on; any other text in that column counts as
        // no.
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5] == "yes", fields[6]});
    }
    return rows;
}

// Loaded once, at the first call, and shared by all tests in the process. Malformed lines are thus
// reported under whichever test asks first.
const std::vector<CatalogueRow>& Catalogue() {
    static const std::vector<CatalogueRow> rows = LoadCatalogue();
    return rows;
}

// Gives the word the catalogue uses for a kind. Without a default case the compiler can warn when
// a new enumerator has no word here; until it gets one, the "?" makes the kind comparison fail.
std::string KindName(ClientSettingKind kind) {
    switch (kind) {
        case ClientSettingKind::Number: return "number";
        case ClientSettingKind::YesNo: return "yesno";
        case ClientSettingKind::Text: return "text";
        case ClientSettingKind::StoreText: return "storetext";
        case ClientSettingKind::StoreYesNo: return "storeyesno";
        case ClientSettingKind::Written: return "written";
        case ClientSettingKind::ConfigurationText: return "cfgtext";
        case ClientSettingKind::ConfigurationNumber: return "cfgnumber";
        case ClientSettingKind::RelaySide: return "relayside";
    }
    return "?";
}

// std::stoull throws on text that does not start with a number, such as an empty cell or
// "(absent)". Callers therefore check the row's kind before converting a column.
uint64_t Number(const std::string& text) { return std::stoull(text); }

// ---- the rows themselves ---------------------------------------------------------

TEST(ClientSettingsCatalogue, EveryTranscribedRowIsInTheCodeAndNothingElse) {
    // Equal counts, every transcribed key found in the code and no key listed twice together mean
    // that both tables hold the same keys. The count also matters to the tests below, whose loops
    // would pass without checking anything if the catalogue were empty.
    EXPECT_EQ(Catalogue().size(), cClientSettingCount);
    std::vector<std::string> keys;
    for (const CatalogueRow& expected : Catalogue()) {
        SCOPED_TRACE(expected.key);
        keys.push_back(expected.key);
        const ClientSetting* row = FindClientSetting(expected.key.c_str());
        // A missing key ends the whole test, since the checks that follow read through the
        // pointer. Later rows and the duplicate check are then not reached.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(KindName(row->kind), expected.kind);
        EXPECT_EQ(row->writeBack, expected.writeBack);
        if (expected.kind == "number") {
            EXPECT_EQ(row->minimum, Number(expected.minimum));
            EXPECT_EQ(row->maximum, Number(expected.maximum));
        }
        // For a text row the maximum is a length in characters, and there is no minimum to
        // compare.
        if (expected.kind == "text") {
            EXPECT_EQ(row->maximum, Number(expected.maximum));
        }
        if (expected.kind == "number" || expected.kind == "yesno" || expected.kind == "storeyesno" ||
            expected.kind == "cfgnumber") {
            EXPECT_EQ(row->numberDefault, Number(expected.defaultValue));
        }
        // Three markers mean that the code's table has no fixed default, which it shows with a
        // null pointer. "(empty)" is different: the default exists and is a text of length zero.
        if (expected.kind == "text" || expected.kind == "storetext" || expected.kind == "cfgtext") {
            if (expected.defaultValue == "(absent)" || expected.defaultValue == "(computerid)" ||
                expected.defaultValue == "(caller)") {
                EXPECT_EQ(row->textDefault, nullptr);
            } else {
                ASSERT_NE(row->textDefault, nullptr);
                std::string text = expected.defaultValue == "(empty)" ? "" : expected.defaultValue;
                EXPECT_EQ(std::string(row->textDefault), text);
            }
        }
    }
    // Sorting puts equal keys next to each other, which is the one arrangement in which
    // adjacent_find notices them.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key listed twice";
}

// Walks the code's table instead of the catalogue and checks both directions: the two passwords
// must be marked, and no other row may be. A new credential setting has to be added to this
// condition as well.
TEST(ClientSettingsCatalogue, OnlyCredentialsAreMarkedSecret) {
    for (size_t i = 0; i < cClientSettingCount; ++i) {
        const ClientSetting& row = cClientSettings[i];
        SCOPED_TRACE(row.key);
        bool credential = std::string(row.key) == "_ZIVClient_Comm_ProxyPass" ||
                          std::string(row.key) == "_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword";
        EXPECT_EQ(row.secret, credential);
    }
}

// ---- reading every row through the configuration file -------------------------------

class ClientSettingsReading : public ::testing::Test {
protected:
    // Each probe starts from a file holding only the one setting (or nothing).
    void Store(const std::string& key, const std::optional<std::string>& value) {
        m_config.Clear();
        // No value leaves the key out of the file, while an empty string stores the key with empty
        // text. The probes treat these as separate cases.
        if (value) m_config.SetDatedSetting(key, *value, cDate);
        // The longest registration delay is never below the shortest, so the
        // shortest is set out of its way.
        if (key == "_ZIVClient_Register_AttemptMaxDelaySeconds") {
            m_config.SetSetting("_ZIVClient_Register_AttemptMinDelaySeconds", "1");
        }
        m_config.Write();
    }

    // The value the code reads for a row: through the options manager's
    // getter when the catalogue names one, otherwise the catalogue reader.
    uint64_t ReadNumber(const CatalogueRow& row) {
        // A reader name that is not in the map is no error: the row is then read by its kind
        // through the table. A new getter is exercised here only once it has been added to the
        // map.
        auto getter = NumberGetters().find(row.reader);
        if (getter != NumberGetters().end()) return getter->second();
        const ClientSetting* setting = FindClientSetting(row.key.c_str());
        // Yes/no rows have a reader of their own; its result is widened so that both kinds can be
        // compared as numbers.
        if (setting->kind == ClientSettingKind::YesNo) return ReadYesNoSetting(setting->id);
        return ReadNumberSetting(setting->id);
    }
    // Works like ReadNumber, with the getter first and the table's reader otherwise. Copying by
    // length keeps the whole text.
    std::string ReadText(const CatalogueRow& row) {
        auto getter = TextGetters().find(row.reader);
        if (getter != TextGetters().end()) return getter->second();
        Stringy text = ReadTextSettingOrDefault(FindClientSetting(row.key.c_str())->id);
        return std::string(text.CString(), text.GetLength());
    }

    // Maps the names in the catalogue's reader column to calls of the options manager, all widened
    // to uint64_t so that flags and counts compare alike.
    static const std::map<std::string, std::function<uint64_t()>>& NumberGetters();
    // What a getter gives for the value its row reads, where that differs.
    static uint64_t ThroughGetter(const CatalogueRow& row, uint64_t value) {
        // A forced restart that is never given up reads as 4294967295.
        if (row.reader == "GetRestartTimeoutMinutes" && value == 0) return 4294967295u;
        return value;
    }
    static const std::map<std::string, std::function<std::string()>>& TextGetters();

    // Stored with every probe and compared again after a correction, to show that writing back
    // changes the text but not the date.
    static constexpr const char* cDate = "Mon, 01 Jun 2026 10:00:00 +0000";
    TestConfigFile m_config;
};

OptionsManager& Options() { return OptionsManager::The(); }
std::string S(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

const std::map<std::string, std::function<uint64_t()>>& ClientSettingsReading::NumberGetters() {
    // Cached getters show a value only after their refresh.
    auto realtime = [](uint32_t (OptionsManager::*getter)() const) {
        // The member pointer is captured by copy, because the returned function outlives this
        // helper's parameter. The refresh runs at each call, after the probe has been written to
        // the file; done once at setup, it would leave the getter showing an old value.
        return [getter] {
            Options().RefreshRealtimeControls();
            return uint64_t((Options().*getter)());
        };
    };
    // Built on the first call and then kept. The entries ask for the manager when they run, not
    // when the map is built, so they can be used for any number of probes.
    static const std::map<std::string, std::function<uint64_t()>> getters = {
        {"GetWorkIdle", realtime(&OptionsManager::GetWorkIdle)},
        {"GetSleepIdle", realtime(&OptionsManager::GetSleepIdle)},
        {"GetWorkLowest", realtime(&OptionsManager::GetWorkLowest)},
        {"GetSleepLowest", realtime(&OptionsManager::GetSleepLowest)},
        {"GetWorkNormal", realtime(&OptionsManager::GetWorkNormal)},
        {"GetSlowTrickleSleep", realtime(&OptionsManager::GetSlowTrickleSleep)},
        {"GetSleepNormal", realtime(&OptionsManager::GetSleepNormal)},
        {"GetInterruptSeconds", realtime(&OptionsManager::GetInterruptSeconds)},
        {"GetFlushWorkingSetSeconds", realtime(&OptionsManager::GetFlushWorkingSetSeconds)},
        {"GetUseChangeWatcher",
         [] {
             // The helper above takes only getters that return uint32_t, so this entry does its
             // own refresh before reading.
             Options().RefreshRealtimeControls();
             return uint64_t(Options().GetUseChangeWatcher());
         }},
        {"GetProxyPort",
         [] {
             // The proxy port belongs to the values loaded by the communication refresh, so the
             // realtime refresh would not be the one to call here.
             Options().RefreshCommunicationControls();
             return uint64_t(Options().GetProxyPort());
         }},
        {"GetQuietEnable", [] { return uint64_t(Options().GetQuietEnable()); }},
        {"GetQuietSeconds", [] { return uint64_t(Options().GetQuietSeconds()); }},
        {"ListenEnable", [] { return uint64_t(Options().ListenEnable()); }},
        {"GetWolForwardingEnabled", [] { return uint64_t(Options().GetWolForwardingEnabled()); }},
        {"GetWolDebugLogging", [] { return uint64_t(Options().GetWolDebugLogging()); }},
        {"GetWolForwardingRate", [] { return uint64_t(Options().GetWolForwardingRate()); }},
        {"GetCommandPollEnable", [] { return uint64_t(Options().GetCommandPollEnable()); }},
        {"GetCommandPollIntervalSeconds", [] { return uint64_t(Options().GetCommandPollIntervalSeconds()); }},
        {"GetRedirectionSourcePort", [] { return uint64_t(Options().GetRedirectionSourcePort()); }},
        {"GetRedirectionDestPort", [] { return uint64_t(Options().GetRedirectionDestPort()); }},
        {"GetSkipInternetActiveTest", [] { return uint64_t(Options().GetSkipInternetActiveTest()); }},
        {"GetRegistrationIntervalSeconds", [] { return uint64_t(Options().GetRegistrationIntervalSeconds()); }},
        {"GetRegisterAttemptCount", [] { return uint64_t(Options().GetRegisterAttemptCount()); }},
        {"GetMinRegisterAttemptDelaySeconds", [] { return uint64_t(Options().GetMinRegisterAttemptDelaySeconds()); }},
        {"GetMaxRegisterAttemptDelaySeconds", [] { return uint64_t(Options().GetMaxRegisterAttemptDelaySeconds()); }},
        {"GetAutomaticRoutesToTryBeforeFailover",
         [] { return uint64_t(Options().GetAutomaticRoutesToTryBeforeFailover()); }},
        {"RegisterWith51Relays", [] { return uint64_t(Options().RegisterWith51Relays()); }},
        {"GetRelaySelectIntervalSeconds", [] { return uint64_t(Options().GetRelaySelectIntervalSeconds()); }},
        {"GetRelaySelectMinRetryIntervalSeconds",
         [] { return uint64_t(Options().GetRelaySelectMinRetryIntervalSeconds()); }},
        {"GetRelaySelectMaxRetryIntervalSeconds",
         [] { return uint64_t(Options().GetRelaySelectMaxRetryIntervalSeconds()); }},
        {"GetRelaySelectMaximumTTLToPing", [] { return uint64_t(Options().GetRelaySelectMaximumTTLToPing()); }},
        {"GetRelaySelectManualMaximumTTLToPing",
         [] { return uint64_t(Options().GetRelaySelectManualMaximumTTLToPing()); }},
        {"GetRelaySelectPingDelayMicroSeconds", [] { return uint64_t(Options().GetRelaySelectPingDelayMicroSeconds()); }},
        {"GetRelaySelectGatherInhibitSeconds", [] { return uint64_t(Options().GetRelaySelectGatherInhibitSeconds()); }},
        {"GetResistFailureIntervalSeconds", [] { return uint64_t(Options().GetResistFailureIntervalSeconds()); }},
        {"GetRelayEnableAutomaticSelect", [] { return uint64_t(Options().GetRelayEnableAutomaticSelect()); }},
        {"GetRelaySelectPingMinimalRepetitionCounts",
         [] { return uint64_t(Options().GetRelaySelectPingMinimalRepetitionCounts()); }},
        {"GetRelaySelectAutomatic", [] { return uint64_t(Options().GetRelaySelectAutomatic()); }},
        {"GetDownloadRetryMinutes", [] { return uint64_t(Options().GetDownloadRetryMinutes()); }},
        {"GetDownloadRetryLimit", [] { return uint64_t(Options().GetDownloadRetryLimit()); }},
        {"GetDownloadChannelThreshold", [] { return uint64_t(Options().GetDownloadChannelThreshold()); }},
        {"GetDynamicThrottleEnabled", [] { return uint64_t(Options().GetDynamicThrottleEnabled()); }},
        {"GetDynamicThrottleMaxBytesPerSecond", [] { return uint64_t(Options().GetDynamicThrottleMaxBytesPerSecond()); }},
        {"GetDynamicThrottleMinBytesPerSecond", [] { return uint64_t(Options().GetDynamicThrottleMinBytesPerSecond()); }},
        {"GetDynamicThrottlePercentage", [] { return uint64_t(Options().GetDynamicThrottlePercentage()); }},
        {"GetDownloadLimitBytesPerSecond", [] { return uint64_t(Options().GetDownloadLimitBytesPerSecond()); }},
        {"GetDownloadInactivityTimeout", [] { return uint64_t(Options().GetDownloadInactivityTimeout()); }},
        {"GetUtilitiesCacheLimitMB", [] { return uint64_t(Options().GetUtilitiesCacheLimitMB()); }},
        {"GetDownloadsCacheLimitMB", [] { return uint64_t(Options().GetDownloadsCacheLimitMB()); }},
        {"GetDownloadDirect", [] { return uint64_t(Options().GetDownloadDirect()); }},
        {"GetDownloadDirectOnFail", [] { return uint64_t(Options().GetDownloadDirectOnFail()); }},
        {"DownloadMirrorBypass", [] { return uint64_t(Options().DownloadMirrorBypass()); }},
        {"MinimumReportInterval", [] { return uint64_t(Options().MinimumReportInterval()); }},
        {"MinimumAnalysisInterval", [] { return uint64_t(Options().MinimumAnalysisInterval()); }},
        {"GetRestartTimeoutMinutes", [] { return uint64_t(Options().GetRestartTimeoutMinutes()); }},
        {"GetSkipVoluntaryOnForceShutdown", [] { return uint64_t(Options().GetSkipVoluntaryOnForceShutdown()); }},
        {"GetActionLocaleEnable", [] { return uint64_t(Options().GetActionLocaleEnable()); }},
        {"GetLogDays", [] { return uint64_t(Options().GetLogDays()); }},
        {"GetLogMaxSize", [] { return uint64_t(Options().GetLogMaxSize()); }},
    };
    return getters;
}

const std::map<std::string, std::function<std::string()>>& ClientSettingsReading::TextGetters() {
    // The text counterpart of the realtime helper: the proxy user, password and server are cached,
    // and they show a newly stored value only after the communication refresh.
    auto communication = [](Stringy (OptionsManager::*getter)() const) {
        return [getter] {
            Options().RefreshCommunicationControls();
            return S((Options().*getter)());
        };
    };
    static const std::map<std::string, std::function<std::string()>> getters = {
        {"GetQuietStartTime", [] { return S(Options().GetQuietStartTime()); }},
        {"GetProxyUser", communication(&OptionsManager::GetProxyUser)},
        {"GetProxyPass", communication(&OptionsManager::GetProxyPass)},
        {"GetProxyServer", communication(&OptionsManager::GetProxyServer)},
        {"GetWolSubnetOverride", [] { return S(Options().GetWolSubnetOverride()); }},
        {"GetWolForwardingPassword", [] { return S(Options().GetWolForwardingPassword()); }},
        {"GetCertFile",
         [] {
             // This getter answers through its argument. Starting from a recognisable text exposes
             // a call that leaves the argument alone, which an empty start could hide behind an
             // empty default.
             Stringy file("untouched");
             Options().GetCertFile(file);
             return S(file);
         }},
        {"ManualRelayList", [] { return S(Options().ManualRelayList()); }},
        {"FailoverRelayUrl", [] { return S(Options().FailoverRelayUrl()); }},
        {"PrimaryDownloadRelayUrl", [] { return S(Options().PrimaryDownloadRelayUrl()); }},
        {"SecondaryDownloadRelayUrl", [] { return S(Options().SecondaryDownloadRelayUrl()); }},
        {"PathToGatherRelayCGI", [] { return S(Options().PathToGatherRelayCGI()); }},
        {"PathToRegistrationRelayCGI", [] { return S(Options().PathToRegistrationRelayCGI()); }},
        {"PathToReportRelayCGI", [] { return S(Options().PathToReportRelayCGI()); }},
        {"PathToDownloadRelayUrl", [] { return S(Options().PathToDownloadRelayUrl()); }},
        {"GetThrottleGroup", [] { return S(Options().GetThrottleGroup()); }},
    };
    return getters;
}

// One stored text with the value a reader must give for it. When nothing is to be written back,
// the file must afterwards still hold exactly what was stored, or still lack the key.
struct NumberProbe {
    std::optional<std::string> stored;  // absent when empty
    uint64_t expected;
    std::optional<std::string> written;  // the text written back, or none
};

// Take minimum 60, maximum 100 and default 0. A missing or blank setting reads as 0 and the file
// stays as it is. "4x" reads as 60 and "60" is written; 101 becomes 100 and 59 becomes 60, both
// written back. Thus the default is raised to the minimum only when it replaces a text that is not
// a number.
std::vector<NumberProbe> NumberProbes(const CatalogueRow& row) {
    uint64_t low = Number(row.minimum);
    // Held in 64 bits so that adding one to a maximum of 4294967295 gives 4294967296 instead of
    // wrapping round to 0.
    uint64_t high = Number(row.maximum);
    uint64_t fallback = Number(row.defaultValue);
    // Blanks are treated differently at the two ends: leading ones are skipped and the text stays
    // as stored, while a trailing one makes the whole text not a number.
    std::vector<NumberProbe> probes = {
        {std::nullopt, fallback, std::nullopt},
        {std::string(""), fallback, std::nullopt},
        {std::string("   "), fallback, std::nullopt},
        // Not a number: the default, raised to the minimum, is written back.
        {std::string("4x"), std::max(fallback, low), std::to_string(std::max(fallback, low))},
        {std::string("-3"), std::max(fallback, low), std::to_string(std::max(fallback, low))},
        {std::to_string(high) + " ", std::max(fallback, low), std::to_string(std::max(fallback, low))},
        // 31 characters are never read: the default goes back unchanged.
        {std::string(31, '0'), fallback, std::to_string(fallback)},
        // Above the maximum (for the full range, the first 33-bit number).
        {std::to_string(high + 1), high, std::to_string(high)},
        {std::string("99999999999999999999999"), high, std::to_string(high)},
        {std::to_string(high), high, std::nullopt},
        {"  " + std::to_string(low), low, std::nullopt},
    };
    // With a minimum of 0 there is no lower value to try, and subtracting one from an unsigned 0
    // would wrap to a huge number and probe the maximum instead.
    if (low > 0) probes.push_back({std::to_string(low - 1), low, std::to_string(low)});
    return probes;
}

TEST_F(ClientSettingsReading, EveryNumberRowCorrectsAndWritesBack) {
    for (const CatalogueRow& row : Catalogue()) {
        if (row.kind != "number") continue;
        for (const NumberProbe& probe : NumberProbes(row)) {
            SCOPED_TRACE(row.key + " stored as [" + probe.stored.value_or("(absent)") + "]");
            // The file is rebuilt for every probe, because the read before may have replaced its
            // text with a corrected one.
            Store(row.key, probe.stored);
            EXPECT_EQ(ReadNumber(row), ThroughGetter(row, probe.expected));
            // For the absent probe both sides are empty optionals, so this also checks that
            // reading a default does not add the key to the file.
            EXPECT_EQ(m_config.StoredValue(row.key), probe.written ? probe.written : probe.stored);
            // A value written back keeps the setting's effective date.
            if (probe.stored) {
                EXPECT_EQ(m_config.StoredDate(row.key), std::string(cDate));
            }
        }
    }
}

// Only "0" and "1" are valid as they stand. Another number such as 7 counts as yes and is
// rewritten as "1", while words give the default: "yes" reads as 0 in a row whose default is 0,
// and "0" is written back.
TEST_F(ClientSettingsReading, EveryYesNoRowCorrectsAndWritesBack) {
    for (const CatalogueRow& row : Catalogue()) {
        if (row.kind != "yesno") continue;
        uint64_t fallback = Number(row.defaultValue);
        const NumberProbe probes[] = {
            {std::nullopt, fallback, std::nullopt},
            {std::string(""), fallback, std::nullopt},
            {std::string("0"), 0, std::nullopt},
            {std::string("1"), 1, std::nullopt},
            {std::string("7"), 1, std::string("1")},
            {std::string("no"), fallback, std::to_string(fallback)},
            {std::string("yes"), fallback, std::to_string(fallback)},
        };
        for (const NumberProbe& probe : probes) {
            SCOPED_TRACE(row.key + " stored as [" + probe.stored.value_or("(absent)") + "]");
            Store(row.key, probe.stored);
            EXPECT_EQ(ReadNumber(row), probe.expected);
            EXPECT_EQ(m_config.StoredValue(row.key), probe.written ? probe.written : probe.stored);
        }
    }
}

// Tries each text row at its longest permitted length and one character beyond. With a maximum of
// 10, ten characters come back unchanged, while eleven give the default.
TEST_F(ClientSettingsReading, EveryTextRowHonoursItsLength) {
    for (const CatalogueRow& row : Catalogue()) {
        if (row.kind != "text") continue;
        // Rows whose getter has rules of its own are tested with that getter.
        if (row.defaultValue == "(computerid)" || row.defaultValue == "(caller)" || row.key == "__LockState") continue;
        size_t longest = Number(row.maximum);
        // Both markers read as an empty text here, because the reader returns a string and cannot
        // show that a default is missing.
        std::string fallback = row.defaultValue == "(empty)" || row.defaultValue == "(absent)" ? "" : row.defaultValue;
        std::string fits(longest, 'a');
        std::string tooLong(longest + 1, 'b');
        SCOPED_TRACE(row.key);
        Store(row.key, std::nullopt);
        EXPECT_EQ(ReadText(row), fallback);
        Store(row.key, fits);
        EXPECT_EQ(ReadText(row), fits);
        EXPECT_EQ(m_config.StoredValue(row.key), fits);
        Store(row.key, tooLong);
        EXPECT_EQ(ReadText(row), fallback);
        // A row that writes back replaces the long text with an empty one, not with its default,
        // and the key stays in the file. Other rows leave the long text where it is.
        EXPECT_EQ(m_config.StoredValue(row.key), row.writeBack ? std::string() : tooLong);
    }
}

TEST_F(ClientSettingsReading, StoreRowsUseTheStoreAndWriteNothing) {
    for (const CatalogueRow& row : Catalogue()) {
        SCOPED_TRACE(row.key);
        const ClientSetting* setting = FindClientSetting(row.key.c_str());
        if (row.kind == "storetext") {
            std::string fallback = row.defaultValue == "(empty)" ? "" : row.defaultValue;
            Store(row.key, std::nullopt);
            EXPECT_EQ(S(ReadStoreTextSetting(setting->id)), fallback);
            // Far longer than a setting needs to be, to show that these rows are read whole,
            // without a length limit of the kind the text rows have.
            std::string longText(20000, 'x');
            Store(row.key, longText);
            EXPECT_EQ(S(ReadStoreTextSetting(setting->id)), longText);
        }
        if (row.kind == "storeyesno") {
            bool fallback = row.defaultValue == "1";
            Store(row.key, std::nullopt);
            EXPECT_EQ(ReadStoreYesNoSetting(setting->id), fallback);
            // Stores the opposite of the default, so that a reader which ignored the file could
            // not pass.
            Store(row.key, std::string(fallback ? "0" : "1"));
            EXPECT_EQ(ReadStoreYesNoSetting(setting->id), !fallback);
            // Unlike a "yesno" row, which turns 7 into 1, this kind falls back to its default and
            // leaves the odd text in the file.
            Store(row.key, std::string("7"));
            EXPECT_EQ(ReadStoreYesNoSetting(setting->id), fallback);
            EXPECT_EQ(m_config.StoredValue(row.key), std::string("7"));
        }
    }
}

// Takes each key apart and checks that a typed value built from the parts finds the setting stored
// under the whole key. A wrong split would look up another key and return the default instead of
// the stored value.
TEST_F(ClientSettingsReading, TypedValueRowsAreFoundUnderTheirKeys) {
    for (const CatalogueRow& row : Catalogue()) {
        if (row.kind != "cfgnumber" && row.kind != "cfgtext") continue;
        SCOPED_TRACE(row.key);
        // "_", the product word, "_", the area, "_" and the name; the product
        // word "_ZIVClient" gives the keys that begin "__".
        bool reserved = row.key.rfind("__", 0) == 0;
        std::string product = reserved ? "_ZIVClient" : "ZIVClient";
        // The two extra characters are the underscores around the product word. For a key
        // "_ZIVClient_Area_Name" the word has 9 characters, so 11 are dropped and "Area_Name" is
        // left.
        std::string rest = row.key.substr(product.size() + 2);
        std::string area = rest.substr(0, rest.find('_'));
        // The area ends at the first underscore, so any further underscores belong to the name.
        std::string name = rest.substr(rest.find('_') + 1);
        const ClientSetting* setting = FindClientSetting(row.key.c_str());
        if (row.kind == "cfgnumber") {
            Store(row.key, std::nullopt);
            // Built from the code's default but compared with the catalogue's, so the two tables
            // are checked against each other once more.
            ConfigurationNumber absent(cConfigurationClientSetting, product.c_str(), area.c_str(), name.c_str(),
                                       setting->numberDefault);
            EXPECT_EQ(absent.Value(), Number(row.defaultValue));
            Store(row.key, std::string("12345"));
            // A second object is built after the file has changed, so the check does not depend on
            // when an object reads its setting.
            ConfigurationNumber present(cConfigurationClientSetting, product.c_str(), area.c_str(), name.c_str(),
                                        setting->numberDefault);
            EXPECT_EQ(present.Value(), 12345u);
        } else {
            std::string fallback = row.defaultValue == "(empty)" ? "" : row.defaultValue;
            Store(row.key, std::nullopt);
            ConfigurationString absent(cConfigurationClientSetting, product.c_str(), area.c_str(), name.c_str(),
                                       setting->textDefault);
            EXPECT_EQ(S(absent.Value()), fallback);
            // Any text that differs from the default would do: it proves that the value came from
            // the file.
            Store(row.key, std::string("/x/y"));
            ConfigurationString present(cConfigurationClientSetting, product.c_str(), area.c_str(), name.c_str(),
                                        setting->textDefault);
            EXPECT_EQ(S(present.Value()), "/x/y");
        }
    }
}

// ---- the examples of the catalogue ---------------------------------------------------------

TEST_F(ClientSettingsReading, CatalogueExamples) {
    // A case spelled out with its numbers instead of being derived from a row's limits, so a
    // mistake in the probe builder cannot hide here. An absent written text means that the file
    // must keep the stored one.
    struct Example {
        const char* key;
        const char* stored;
        uint64_t expected;
        std::optional<std::string> written;
    };
    const Example examples[] = {
        {"_ZIVClient_Download_RetryLimit", "250", 100, "100"},
        {"_ZIVClient_Comm_CommandPollIntervalSeconds", "5", 60, "60"},
        {"_ZIVClient_Log_Days", "-3", 10, "10"},
        {"_ZIVClient_Log_Days", "12 ", 10, "10"},
        {"_ZIVClient_Resource_WorkIdle", "", 10, std::nullopt},
        {"_ZIVClient_Resource_WorkIdle", "    ", 10, std::nullopt},
        {"_ZIVClient_Comm_ListenEnable", "7", 1, "1"},
        {"_ZIVClient_Comm_ListenEnable", "no", 1, "1"},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(std::string(example.key) + " = [" + example.stored + "]");
        Store(example.key, std::string(example.stored));
        const ClientSetting* row = FindClientSetting(example.key);
        ASSERT_NE(row, nullptr);
        // Reads through the table's readers directly, not through the options manager, so the
        // correction is shown to happen without any getter.
        uint64_t value = row->kind == ClientSettingKind::YesNo ? ReadYesNoSetting(row->id) : ReadNumberSetting(row->id);
        EXPECT_EQ(value, example.expected);
        // Where no correction is due, even a value of four blanks has to remain in the file as it
        // was.
        EXPECT_EQ(m_config.StoredValue(example.key), example.written ? example.written : std::string(example.stored));
        // Every later reader sees the corrected value.
        value = row->kind == ClientSettingKind::YesNo ? ReadYesNoSetting(row->id) : ReadNumberSetting(row->id);
        EXPECT_EQ(value, example.expected);
    }
}

// When the two delays contradict each other, the maximum gives way: stored as 20 against a minimum
// of 45, it reads as 45, and the minimum keeps its own value. This is the rule that makes Store
// set the shortest delay to 1 when it probes the longest.
TEST_F(ClientSettingsReading, MaximumDelayIsNeverBelowTheMinimum) {
    m_config.Clear();
    m_config.SetSetting("_ZIVClient_Register_AttemptMaxDelaySeconds", "20");
    m_config.SetSetting("_ZIVClient_Register_AttemptMinDelaySeconds", "45");
    m_config.Write();
    EXPECT_EQ(Options().GetMaxRegisterAttemptDelaySeconds(), 45u);
    EXPECT_EQ(Options().GetMinRegisterAttemptDelaySeconds(), 45u);
}

}  // namespace
