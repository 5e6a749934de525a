#include "evaluation/context/TavrelContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/AgentEvaluationHooks.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeZone.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/TestConfigFile.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/RestartPending.h"
#include "support/AgentStateOverrides.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

std::string Span(InspectorSpan s) { return s.begin ? std::string(s.begin, s.end) : std::string(); }

TEST(EngineContextTest, EveryCallbackIsInstalled) {
    const InspectorCallbacks callbacks = TavrelContext::MakeCallbacks();
    const void* const* slot = reinterpret_cast<const void* const*>(&callbacks);
    static_assert(sizeof callbacks == 39 * sizeof(void*));
    for (int i = 0; i < 39; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NE(slot[i], nullptr);
    }
}

TEST(EngineContextTest, HeaderFieldWalk) {
    const std::string header = "X-Kestle-Id: 7\r\nSubject: first\r\n  folded\r\nX-Last: end\r\n\r\n";
    const InspectorSpan text = {header.data(), header.data() + header.size()};
    struct Row {
        const char* name;
        bool result;
        const char* foundName;
        const char* value;
        const char* restStart;
    };
    const Row rows[] = {
        {"", true, "X-Kestle-Id", "7", "Subject:"},
        {"subject", true, "subject", "first\r\n  folded", "X-Last:"},
        {"x-last", false, "x-last", "end", ""},  // the last field: false, value set
        {"missing", false, "missing", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string wanted = row.name;
        InspectorSpan name = {wanted.data(), wanted.data() + wanted.size()};
        InspectorSpan value = {nullptr, nullptr}, rest = {nullptr, nullptr};
        EXPECT_EQ(TavrelContext::MakeCallbacks().KRGetKestleHeader(text, &name, &value, &rest), row.result);
        EXPECT_EQ(Span(name), row.foundName);
        EXPECT_EQ(Span(value).substr(0, std::string(row.value).size()), row.value);
        if (row.restStart && *row.restStart) {
            EXPECT_EQ(Span(rest).substr(0, std::string(row.restStart).size()), row.restStart);
        }
    }
    // Walking on with the rest and an empty name visits the next field.
    InspectorSpan name = {nullptr, nullptr}, value = {nullptr, nullptr}, rest = {nullptr, nullptr};
    ASSERT_TRUE(TavrelContext::MakeCallbacks().KRGetKestleHeader(text, &name, &value, &rest));
    InspectorSpan name2 = {nullptr, nullptr};
    ASSERT_TRUE(TavrelContext::MakeCallbacks().KRGetKestleHeader(rest, &name2, &value, &rest));
    EXPECT_EQ(Span(name2), "Subject");
}

TEST(EngineContextTest, CallbacksRefuseNullAndOutOfRangeArguments) {
    const InspectorCallbacks c = TavrelContext::MakeCallbacks();
    InspectorKestleData data = {};
    data.index = 0xFFFFFFF0u;
    EXPECT_FALSE(c.KRGetKestleProperties(nullptr, &data, false));
    EXPECT_FALSE(c.KRGetKestleHeaderSize(nullptr));
    EXPECT_FALSE(c.KRGetKestleHeaderSize(&data));
    EXPECT_FALSE(c.KRGetKestleHeaderData(&data));
    data.unavailable = 1;
    EXPECT_FALSE(c.KRGetKestleHeaderSize(&data));
    EXPECT_FALSE(c.GetCurrentAnalysisData(nullptr));
    EXPECT_FALSE(c.GetActiveActionData(nullptr));
    EXPECT_FALSE(c.GetInspectorSystemData(nullptr));
    EXPECT_EQ(c.CtxFindInspectorLibrary(nullptr, 0), nullptr);
    EXPECT_EQ(c.CtxGetInspectorLibrary(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(c.CtxSiteMapList(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(c.InspectorSiteAdviceLocation(nullptr, "x"), nullptr);
    EXPECT_FALSE(c.CtxGetProcessName(0xFFFFFFFFu, nullptr, 0));
    InspectorSpan none = {nullptr, nullptr};
    EXPECT_FALSE(c.KRGetKestleHeader(none, nullptr, nullptr, nullptr));
}

TEST(EngineContextTest, CidrTextMatchesPythonIpaddress) {
    struct Row {
        const char* option;
        bool ok;
    };
    const Row rows[] = {
        {"00-11-22-33-44-55_192.168.1.0/24_192.168.1.7_1", true},
        {"00-11-22-33-44-55_10.0.0.0/8_10.1.2.3_0", true},
        {"00-11-22-33-44-55_0.0.0.0/0_10.1.2.3_0", true},
        {"garbage", false},
        {"00-11-22-33-44-55_192.168.1.1/24_192.168.1.7_1", false},  // host bits set
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        InspectorCidrText out = {};
        std::strcpy(out.text, "unchanged");
        const bool ok = TavrelContext::CidrFromOptionText(ConstData(row.option), out);
        EXPECT_EQ(ok, row.ok);
        if (!ok) {
            EXPECT_STREQ(out.text, "unchanged");
            continue;
        }
        const std::string option = row.option;
        const std::string subnet = option.substr(18, option.find('_', 18) - 18);
        const std::string python = testsupport::RunPython("oracles/cidr.py", {subnet}).output;
        EXPECT_EQ(std::string(out.text), python);
    }
}

TEST(EngineContextTest, HexSha1EqualsSha1sum) {
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/data.bin";
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
    testsupport::WriteWholeFile(path, bytes);
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    const InspectorHexDigest digest = context.HexSHA1(path.c_str());
    const std::string sha1sum = testsupport::RunCommand("sha1sum '" + path + "' | cut -c1-40 | tr -d '\\n'").output;
    EXPECT_EQ(std::string(digest.text), sha1sum);

    // Through the engine, which asks the crypto facet.
    testsupport::LoadBuiltEngine();
    using R = RawInspectorEvaluator;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&context);
    const std::string text = "sha1 of file \"" + path + "\"";
    R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "string", "string");
    const void* value = R::First_Value_Of_Inspector_Expression(handle);
    ASSERT_NE(value, nullptr);
    auto string = static_cast<const InspectorStringValue*>(value);
    EXPECT_EQ(std::string(string->bytes, string->length), sha1sum);
    R::Delete_Inspector_Expression(handle);
}

TEST(EngineContextTest, ALongHashIsInterruptedBetweenPiecesWhenAStopIsRequested) {
    int result = testsupport::RunInChild([] {
        testsupport::TempDir dir;
        const std::string path = dir.Path() + "/big.bin";
        testsupport::WriteWholeFile(path, std::string(3 * 2048, 'z'));
        // Pacing sleeps take no time on the simulated clock.
        SimulatedClockOverride pacingClock{Instant::Now()};
        TavrelContext context;
        ControlManager::The().SetStopRequest(7);
        try {
            context.HexSHA1(path.c_str());
        } catch (const ControlAction&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
}

// ---- the engine's callback probe ---------------------------------------------

int64_t FixedBootTime() { return 1700000000; }

std::vector<std::string> Probe(InspectorContext* context) {
    using R = RawInspectorEvaluator;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(context);
    const std::string text = "callback probe";
    R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "string", "string");
    std::vector<std::string> lines;
    for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
         v = R::Next_Value_Of_Inspector_Expression(handle)) {
        auto value = static_cast<const InspectorStringValue*>(v);
        lines.emplace_back(value->bytes, value->length);
    }
    R::Delete_Inspector_Expression(handle);
    return lines;
}

TEST(EngineContextTest, TheEngineCallsEveryCallbackInOrderWithGoodNullOutOfRangeAndOversizedArguments) {
    testsupport::LoadBuiltEngine();
    testsupport::TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    StoragePath::SetExecutableLocation(FileLocation((dir / "ZIVClient").c_str()));
    testsupport::EvaluationContextOverride saved;
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    AdviceListReceiver::context = &context;
    // The action inspectors and the restart facet answer from the action
    // manager: action 1 of the action site runs and is the current item, and
    // the manager recorded a restart that has not happened yet.
    testconfig::TestConfigFile config;
    testsupport::AgentEvaluationHooks agentHooks;
    ActionManagerOverride actions;
    Site site("Actions", "http://relay.example/actions", true);
    std::filesystem::create_directories(
        StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("Actions")))
            .FullPathName());
    auto item = [](int id) {
        return "--TOP\r\nContent-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
               "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
    };
    testsupport::WriteWholeFile(dir / "a.zkm",
                                "Content-Type: multipart/digest; boundary=TOP\r\n\r\n" + item(1) + item(2) + "--TOP--\r\n");
    MessageFile file(&site, FileLocation((dir / "a.zkm").c_str()));
    file.SetFileMissing(false);
    ASSERT_TRUE(testsupport::MergeIntoContentIndex(file, dir / "removed"));
    AdviceList& index = AdviceList::TheAdviceList();
    uint32_t first = index.GetLength();
    for (uint32_t i = 0; i < index.GetLength(); ++i)
        if (index[i].Id() == 1) first = i;
    ASSERT_LT(first, index.GetLength());
    actions.SetActiveAction(std::make_unique<ActiveAction>(1, first, 0, 226));
    index.SetCurrentItemIndex(first);
    UnixPlatform::BootTimeSourceOverride boot(&FixedBootTime);
    UnixPlatform::SetGlobalRestartPending();
    const std::vector<std::string> lines = Probe(&context);
    ActionManager::The().StopActiveAction();
    AdviceList::ReleaseAll();
    NotationCache::TheNotationCache().ReleaseAll();
    static const char* const cNames[39] = {
        "GetExecutableLocation", "GetGlobalLocation", "GetLibLocation", "GetInspectLocation",
        "InspectorSiteAdviceLocation", "InspectorSiteDataLocation", "InspectorProfileLocation",
        "InspectorProfileFileLocation", "CtxSiteMapList", "CtxCurrentSite", "CtxSiteMapHolderInstance",
        "CtxGetGroupFromId", "LookupCustomSiteName", "GetActiveActionData", "GetCurrentActionData",
        "GetActionDataById", "GetCurrentAnalysisData", "CtxYieldSleep", "CtxTrickleSleep", "CtxGetProcessName",
        "CtxGetProcessByName", "CtxGetProcessActive", "CtxGetProcessActiveByName", "CtxFindAppEvent",
        "CtxGetAppUsage", "CtxGetProcessTableGeneration", "CtxFindInspectorLibrary", "CtxGetInspectorLibrary",
        "GetInspectorSystemData", "CtxSettingStore", "CtxSitesStore", "GetDnsDomainName", "KRGetKestleProperties",
        "KRGetKestleHeaderSize", "KRGetKestleHeaderData", "KRGetKestleHeader", "CtxFilesMissing",
        "CtxGetEvaluationContextFlag", "CtxGetIndexGeneration"};
    static const char* const cKinds[4] = {"good", "null", "out-of-range", "oversized"};
    ASSERT_GT(lines.size(), 39u * 4);
    for (size_t i = 0; i < 39 * 4; ++i) {
        const std::string prefix = std::to_string(i / 4 + 1) + " " + cNames[i / 4] + " " + cKinds[i % 4] + ": ";
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].substr(0, prefix.size()), prefix);
        EXPECT_EQ(lines[i].find("absent"), std::string::npos);
        // The process table's own refusals pass to the engine (usage events
        // and summaries are off here).
        if (i / 4 + 1 == 24 && lines[i].find("throws auInspectorDefinedError") != std::string::npos) continue;
        if (i / 4 + 1 == 25 && lines[i].find("throws ausInspectorDefinedError") != std::string::npos) continue;
        EXPECT_EQ(lines[i].find("throws"), std::string::npos);
    }
    // What the refusals look like, and every facet reached.
    const std::set<std::string> all(lines.begin(), lines.end());
    for (size_t i = 39 * 4; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("absent"), std::string::npos) << lines[i];
    for (const char* expected : {"9 CtxSiteMapList out-of-range: null", "14 GetActiveActionData good: true",
                                 "14 GetActiveActionData null: false", "15 GetCurrentActionData good: true",
                                 "16 GetActionDataById good: true", "16 GetActionDataById null: false",
                                 "16 GetActionDataById out-of-range: false",
                                 "17 GetCurrentAnalysisData null: false", "20 CtxGetProcessName null: false",
                                 "27 CtxFindInspectorLibrary null: null", "28 CtxGetInspectorLibrary out-of-range: null",
                                 "29 GetInspectorSystemData null: false", "33 KRGetKestleProperties null: false",
                                 "34 KRGetKestleHeaderSize out-of-range: false", "34 KRGetKestleHeaderSize oversized: false",
                                 "35 KRGetKestleHeaderData null: false", "36 KRGetKestleHeader good: true",
                                 "36 KRGetKestleHeader null: false", "36 KRGetKestleHeader oversized: false",
                                 "5 InspectorSiteAdviceLocation null: null", "5 InspectorSiteAdviceLocation good: value",
                                 "facet InspectorInterrupter TooSoon good: false",
                                 "facet ZIVSettingsContext GetValue null: false",
                                 "facet ZIVSettingsContext GetValue oversized: false",
                                 "facet InspectorRelayContext CtxSelectedRelay good: null",
                                 "facet EvalFipsContext GetFipsData good: done",
                                 "facet InspectorRestartContext CtxIsAnyRestartPending good: true",
                                 "facet InspectorActionLockContext CtxIsActionLocked good: false",
                                 "facet OpenSSLCryptoInspectorContext HexSHA1 null: throws NoSuchObject",
                                 "facet OpenSSLCryptoInspectorContext CertificateData null: throws NoSuchObject",
                                 "facet OpenSSLCryptoInspectorContext interrupter good: value",
                                 "facet ClientWakeOnLanContext GetCidrString good: false"}) {
        EXPECT_EQ(all.count(expected), 1u) << expected;
    }
}

// What the action hooks were asked, and what they answer.
struct ActionHookCalls {
    int active = 0, current = 0;
    uint64_t id = 0;
    void (*yield)() = nullptr;
    bool locked = false;
} gActionHooks;
bool ActiveData(InspectorActionData* data) {
    ++gActionHooks.active;
    data->runCount = 3;
    return true;
}
bool CurrentData(InspectorActionData* data) {
    ++gActionHooks.current;
    data->tryCount = 4;
    return true;
}
bool DataById(uint64_t id, InspectorActionData* data, void (*yield)()) {
    gActionHooks.id = id;
    gActionHooks.yield = yield;
    data->id = id;
    return id != 9;
}
bool Locked() { return gActionHooks.locked; }

TEST(EngineContextTest, TheActionCallbacksAndTheLockFacetAnswerFromTheActionHooks) {
    HookOverride<EvaluationHooks> saved;
    EvaluationHooks& hooks = EvaluationHooks::The();
    hooks.ActiveActionData = &ActiveData;
    hooks.CurrentActionData = &CurrentData;
    hooks.ActionDataById = &DataById;
    hooks.ActionLocked = &Locked;
    gActionHooks = {};
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    InspectorActionData data = {};
    EXPECT_TRUE(context.callbacks.GetActiveActionData(&data));
    EXPECT_TRUE(context.callbacks.GetCurrentActionData(&data));
    EXPECT_EQ(data.runCount, 3);
    EXPECT_EQ(data.tryCount, 4);
    EXPECT_TRUE(context.callbacks.GetActionDataById(7, &data));
    EXPECT_EQ(data.id, 7u);
    EXPECT_FALSE(context.callbacks.GetActionDataById(9, &data));
    EXPECT_EQ(gActionHooks.id, 9u);
    // A long search by id may yield, as the group look-up does.
    EXPECT_NE(gActionHooks.yield, nullptr);
    EXPECT_EQ(gActionHooks.yield, context.callbacks.CtxYieldSleep);
    EXPECT_FALSE(context.CtxIsActionLocked());
    gActionHooks.locked = true;
    EXPECT_TRUE(context.CtxIsActionLocked());
}

int64_t gBootSeconds = 0;
int64_t InjectedBootTime() { return gBootSeconds; }

TEST(EngineContextTest, RestartPendingComesFromTheBootTimeRecord) {
    testconfig::TestConfigFile config;
    UnixPlatform::BootTimeSourceOverride source(&InjectedBootTime);
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    gBootSeconds = 1700000000;
    EXPECT_FALSE(context.CtxIsAnyRestartPending());
    UnixPlatform::SetGlobalRestartPending();
    EXPECT_TRUE(context.CtxIsAnyRestartPending());
    EXPECT_TRUE(context.CtxIsRestartPending(ConstData("any kind")));
    EXPECT_TRUE(context.CtxIsRestartPending(ConstData()));
    gBootSeconds = 1700000060;
    EXPECT_FALSE(context.CtxIsAnyRestartPending());
    EXPECT_FALSE(context.CtxIsRestartPending(ConstData("any kind")));
}

Instant gServerDate;
Instant ServerDate() { return gServerDate; }

TEST(EngineContextTest, TheClockFacetAnswersFromTheSystemClockTheHooksAndTheBootRecord) {
    HookOverride<EvaluationHooks> saved;
    EvaluationHooks::The().ApparentServerDate = &ServerDate;
    UnixPlatform::BootTimeSourceOverride source(&InjectedBootTime);
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    const int64_t before = Instant::Now().Microseconds();
    const int64_t now = context.CtxNow();
    EXPECT_LE(before, now);
    EXPECT_LE(now, Instant::Now().Microseconds());
    // The C library's zone, at the instant asked about.
    for (int64_t instant : {int64_t{0}, now, int64_t{1782907200} * 1000000}) {
        EXPECT_EQ(context.CtxLocalZoneOffset(instant), TimeZone::Local(Instant(instant)).Offset());
    }
    gServerDate = Instant(1705311045123456);
    EXPECT_EQ(context.CtxApparentServerTime(), 1705311045123456);
    int64_t boot = 7;
    gBootSeconds = 0;
    EXPECT_FALSE(context.CtxBootTime(boot));
    EXPECT_EQ(boot, 7);
    gBootSeconds = 1700000000;
    ASSERT_TRUE(context.CtxBootTime(boot));
    EXPECT_EQ(boot, 1700000000 * int64_t{1000000});
    EXPECT_STREQ(context.CtxClientVersion(), "7.1.8.13");
    // The console user needs an X server and a login record; a buffer too
    // small for any name is refused whatever the records say.
    char name[4] = "xyz";
    EXPECT_FALSE(context.CtxCurrentUser(name, sizeof name));
    EXPECT_FALSE(context.CtxCurrentUser(nullptr, 64));
}

TEST(EngineContextTest, CustomSiteNameMustFitTheBufferWithItsNul) {
    int result = testsupport::RunInChild([] {
        testsupport::TempDir dir;
        testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
        testsupport::StoragePathOverride storage{dir.Path()};
        if (!ZIVCustomSiteSettingStore().SetString("Probe", ConstData("abcdefgh"))) return 1;
        const InspectorCallbacks c = TavrelContext::MakeCallbacks();
        char buffer[9];
        std::memset(buffer, '#', sizeof buffer);
        c.LookupCustomSiteName(ConstData("Probe"), buffer, 9);  // 8 bytes and the NUL
        if (std::string(buffer) != "abcdefgh") return 2;
        try {
            c.LookupCustomSiteName(ConstData("Probe"), buffer, 8);  // the value's length: too small
            return 3;
        } catch (const LookupCustomSiteResultBufTooSmall&) {
        }
        c.LookupCustomSiteName(ConstData("Nobody"), buffer, 9);
        if (buffer[0] != '\0') return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

HostSelectorEntry gRelay;
const HostSelectorEntry& RecordedRelay() { return gRelay; }

// The selected relay is run control's one entry (RunControlHooks::SelectedRelay);
// the relay facet reads its name, and null while none is selected.
TEST(EngineContextTest, TheSelectedRelayFacetAnswersFromRunControl) {
    HookOverride<RunControlHooks> saved;
    saved.Hooks().SelectedRelay = &RecordedRelay;
    TavrelContext context;
    const struct {
        const char* name;
        const char* expected;
    } rows[] = {{"", nullptr}, {"relay.example", "relay.example"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gRelay.name = row.name;
        const char* answer = context.CtxSelectedRelay();
        if (!row.expected) {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, row.expected);
    }
}

}  // namespace
