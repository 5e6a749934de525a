// The action header reader over items that Python's email generator writes
// (action_item.py), fed as the evaluators feed it: the action part's byte
// range through a LineMaker and a MessageMaker, chunk by chunk while the
// receiver wants more. The "activate-when" clauses are evaluated by the
// recording build of our engine: its record shows which clauses reached it;
// the test context answers the settings "site" and "origin" with the
// registry's current site and the origin item id at the moment the engine
// asks, so a clause's truth depends on them.
#include "actions/items/ActionFieldReceiver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/items/ActionData.h"
#include "actions/items/ActionParameterTable.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/url/URL.h"
#include "runtime/control/ControlManager.h"
#include "sites/SiteMapHolder.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const char cSiteURL[] = "http://relay.example:52311/cgi-bin/bfgather.exe/actionsite";
const char cOuterURL[] = "http://relay.example:52311/cgi-bin/bfgather.exe/outer";
// What the evaluation around the reading had current; the reading must give it back.
constexpr uint64_t cOuterOrigin = 7;

// Answers "site" (the registry's current site by name, "none" without one)
// and "origin" (the origin item id) as the engine asks, and notes each answer.
class ActionTestContext : public testsupport::EngineTestContext {
public:
    bool GetValue(const char* name, char* out, uint32_t size) override {
        std::string value;
        if (std::strcmp(name, "site") == 0) {
            value = Site();
        } else if (std::strcmp(name, "origin") == 0) {
            value = std::to_string(OriginKestleID::m_originKestleID);
        } else {
            return EngineTestContext::GetValue(name, out, size);
        }
        seen.push_back(std::string(name) + "=" + value);
        if (value.size() >= size) return false;
        std::memcpy(out, value.c_str(), value.size() + 1);
        return true;
    }
    // Notes what was current when the evaluation was interrupted.
    void ThrowInterruptingEvent() override {
        if (interrupt) seen.push_back("interrupted site=" + Site() + " origin=" +
                                      std::to_string(OriginKestleID::m_originKestleID));
        EngineTestContext::ThrowInterruptingEvent();
    }

    static std::string Site() {
        const SiteMap* site = SiteMapHolder::CurrentSite();
        return site ? std::string(site->Name().CString()) : "none";
    }

    std::vector<std::string> seen;
};

struct Item {
    std::string bytes;  // the whole item
    uint32_t start = 0;  // the action part's byte range in it
    uint32_t end = 0;
    ConstData Part() const { return ConstData(bytes).Sub(start, end); }
};

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The item Python writes with these action-part fields and script.
Item WriteItem(const Fields& fields, const std::string& script = "// the script\r\nrelay\r\n") {
    std::string request = "{\"fields\": [";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) request += ", ";
        request += "[" + Json(fields[i].first) + ", " + Json(fields[i].second) + "]";
    }
    request += "], \"script\": " + Json(script) + "}";
    testsupport::TempDir dir;
    testsupport::ProcessResult result = testsupport::RunPython("actions/items/action_item.py", {dir / "item"}, request);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    Item item;
    item.bytes = testsupport::ReadWholeFile(dir / "item");
    std::istringstream range(result.output);
    range >> item.start >> item.end;
    EXPECT_LT(item.start, item.end);
    return item;
}

enum class Mode { cAllClauses, cGroup, cFirstClause };

struct Reading {
    std::string clauseText;
    bool keepReading = true;
    uint32_t fed = 0;  // bytes of the part fed before the receiver stopped wanting more
};

// Feeds the part as the evaluators do.
Reading Read(ActionData& data, const Item& item, Mode mode, uint32_t chunk = 0xFFFFFFFF) {
    ActionFieldReceiver receiver(data, mode == Mode::cAllClauses, mode == Mode::cGroup);
    MessageMaker messages(receiver);
    LineMaker lines(messages);
    const ConstData part = item.Part();
    Reading reading;
    lines.Start();
    while (reading.fed < part.Length() && receiver.KeepReading()) {
        const uint32_t next = part.Length() - reading.fed > chunk ? reading.fed + chunk : part.Length();
        lines.Receive(part.Sub(reading.fed, next));
        reading.fed = next;
    }
    lines.ReceiveEnd();
    reading.clauseText = receiver.ClauseText();
    reading.keepReading = receiver.KeepReading();
    return reading;
}

std::string Unquote(const std::string& quoted) {
    std::string text;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size()) {
            ++i;
            text += quoted[i] == 'n' ? '\n' : quoted[i];
            continue;
        }
        text += quoted[i];
    }
    return text;
}

class ActionFieldReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool bound = false;
        if (!bound) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            bound = true;
        }
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        m_savedContext = AdviceListReceiver::context;
        AdviceListReceiver::context = &m_context;
        SiteMapHolder::AddSiteMapToList(
            new SiteMap(FileLocation("/sites/ActionSite"), Stringy("ActionSite"), URL(ConstData(cSiteURL))));
        SiteMapHolder::AddSiteMapToList(
            new SiteMap(FileLocation("/sites/Outer"), Stringy("Outer"), URL(ConstData(cOuterURL))));
        SiteMapHolder::SetCurrentSite(SiteMapHolder::SearchForSiteLocator(URL(ConstData(cOuterURL))));
        OriginKestleID::m_originKestleID = cOuterOrigin;
        m_data->m_parameters = AutoPtr<ActionParameterTable>(new ActionParameterTable);
    }
    void TearDown() override {
        unsetenv("ZIV_ENGINE_RECORD");
        AdviceListReceiver::context = m_savedContext;
        SiteMapHolder::SetCurrentSite(nullptr);
        SiteMapHolder::ReleaseAll();
        OriginKestleID::m_originKestleID = 0;
    }

    // A fresh record for the next reading.
    ActionData& Fresh() {
        m_data = std::make_unique<ActionData>();
        m_data->m_parameters = AutoPtr<ActionParameterTable>(new ActionParameterTable);
        std::remove(m_record.c_str());
        m_context.seen.clear();
        return *m_data;
    }

    // The expressions the engine was given, one per End_Text call: the texts
    // added to it since the previous one, joined.
    std::vector<std::string> SentExpressions() const {
        std::vector<std::string> expressions;
        if (!testsupport::PathExists(m_record)) return expressions;
        std::istringstream lines(testsupport::ReadWholeFile(m_record));
        std::string line, text;
        const std::string add = "Add_Text_To_Inspector_Expression(";
        while (std::getline(lines, line)) {
            if (line.rfind(add, 0) == 0) {
                const size_t open = line.find('"');
                const size_t close = line.rfind("\", ");
                text += Unquote(line.substr(open, close + 1 - open));
            } else if (line.rfind("End_Text_Of_Inspector_Expression(", 0) == 0) {
                expressions.push_back(text);
                text.clear();
            } else if (line.rfind("Reset_Inspector_Expression(", 0) == 0) {
                text.clear();
            }
        }
        return expressions;
    }

    void ExpectOuterStateBack() const {
        EXPECT_EQ(ActionTestContext::Site(), "Outer");
        EXPECT_EQ(OriginKestleID::m_originKestleID, cOuterOrigin);
    }

    testsupport::TempDir m_dir;
    std::string m_record = m_dir / "engine-calls.txt";
    ActionTestContext m_context;
    InspectorContext* m_savedContext = nullptr;
    std::unique_ptr<ActionData> m_data = std::make_unique<ActionData>();
};

TEST_F(ActionFieldReceiverTest, ClausesAreEvaluatedInOrderUntilTheFirstFalseOne) {
    const Item item = WriteItem({{"Content-Type", "application/x-Tavrel-ItClient-Action"},
                                 {"Activate-When", "1 = 1"},
                                 {"Activate-When", "2 = 3"},
                                 {"Activate-When", "4 = 4"},
                                 {"Action-UI-Name", "Late"}});
    for (uint32_t chunk : {1u, 7u, 64u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        ActionData& data = Fresh();
        const Reading reading = Read(data, item, Mode::cAllClauses, chunk);
        EXPECT_EQ(data.m_stateCode, 2);
        EXPECT_TRUE(data.m_stateSet);
        EXPECT_EQ(reading.clauseText, "2 = 3");
        EXPECT_FALSE(reading.keepReading);
        EXPECT_EQ(SentExpressions(), (std::vector<std::string>{"(1 = 1)", "(2 = 3)"}));
        if (chunk < 64) {
            // Stopped within a chunk of the false clause's end: the third
            // clause's line was never fed.
            const std::string part = MakeString(item.Part());
            EXPECT_LE(reading.fed, part.find("Activate-When: 4 = 4") + chunk);
            EXPECT_TRUE(data.m_uiName.empty());
        }
        ExpectOuterStateBack();
    }

    // A sub-action evaluates its first clause only.
    ActionData& data = Fresh();
    const Reading reading = Read(data, item, Mode::cFirstClause, 16);
    EXPECT_EQ(data.m_stateCode, 1);
    EXPECT_FALSE(data.m_stateSet);
    EXPECT_EQ(reading.clauseText, "1 = 1");
    EXPECT_EQ(SentExpressions(), (std::vector<std::string>{"(1 = 1)"}));
    EXPECT_EQ(data.m_uiName, "Late");
    EXPECT_EQ(data.m_bodyStart, MakeString(item.Part()).find("\r\n\r\n") + 4);
}

TEST_F(ActionFieldReceiverTest, TheClauseCountStopsAtTwoHundred) {
    Fields fields;
    for (int i = 0; i < 250; ++i) fields.push_back({"Activate-When", std::to_string(i) + " = " + std::to_string(i)});
    const Item item = WriteItem(fields);
    ActionData& data = Fresh();
    const Reading reading = Read(data, item, Mode::cAllClauses, 512);
    EXPECT_EQ(data.m_stateCode, 200);
    EXPECT_FALSE(data.m_stateSet);
    EXPECT_EQ(reading.clauseText, "249 = 249");
    const std::vector<std::string> sent = SentExpressions();
    ASSERT_EQ(sent.size(), 250u);
    EXPECT_EQ(sent.back(), "(249 = 249)");
}

TEST_F(ActionFieldReceiverTest, AClauseSeesTheSiteAndOriginNamedBeforeIt) {
    const Item item = WriteItem({{"Activate-When", "setting \"site\" = \"none\" and setting \"origin\" = \"0\""},
                                 {"Site-Context", cSiteURL},
                                 {"Kestle-Context", "12345678901234"},
                                 {"Activate-When", "setting \"site\" = \"ActionSite\""},
                                 {"Activate-When", "setting \"origin\" = \"12345678901234\""}});
    ActionData& data = Fresh();
    const Reading reading = Read(data, item, Mode::cAllClauses, 11);
    EXPECT_EQ(data.m_stateCode, 3);
    EXPECT_FALSE(data.m_stateSet) << reading.clauseText;
    EXPECT_EQ(m_context.seen, (std::vector<std::string>{"site=none", "origin=0", "site=ActionSite",
                                                        "origin=12345678901234"}));
    EXPECT_EQ(SentExpressions().size(), 3u);
    ExpectOuterStateBack();

    // A site-context that names no registered site: no current site.
    const Item unknown = WriteItem({{"Site-Context", "http://elsewhere.example/site"},
                                    {"Activate-When", "setting \"site\" = \"none\""}});
    ActionData& other = Fresh();
    Read(other, unknown, Mode::cAllClauses);
    EXPECT_EQ(other.m_stateCode, 1);
    EXPECT_FALSE(other.m_stateSet);
    ExpectOuterStateBack();
}

TEST_F(ActionFieldReceiverTest, SiteAndOriginComeBackWhenTheEvaluationThrows) {
    const Item item = WriteItem({{"Site-Context", cSiteURL},
                                 {"Kestle-Context", "99"},
                                 {"Activate-When", "setting \"site\" = \"ActionSite\""}});
    ActionData& data = Fresh();
    m_context.tooSoon = false;
    m_context.interrupt = true;
    EXPECT_THROW(Read(data, item, Mode::cAllClauses), ControlAction);
    m_context.interrupt = false;
    m_context.tooSoon = true;
    ASSERT_FALSE(m_context.seen.empty());
    EXPECT_EQ(m_context.seen.front(), "interrupted site=ActionSite origin=99");
    ExpectOuterStateBack();
}

struct NumberRow {
    const char* label;
    std::vector<std::string> values;  // the occurrences of the field, in order
    uint32_t expected;
};

TEST_F(ActionFieldReceiverTest, NumbersAreDecimalAndAMalformedOneKeepsTheEarlierValue) {
    const NumberRow rows[] = {
        {"blanks between digits", {"1 20"}, 120},
        {"a tab between digits", {"1\t2\t0"}, 120},
        {"the largest u32", {"4294967295"}, 4294967295u},
        {"one past the largest u32", {"5", "4294967296"}, 5},
        {"far past", {"5", "99999999999999999999"}, 5},
        {"a minus sign", {"5", "-3"}, 5},
        {"a letter after the digits", {"5", "12a"}, 5},
        {"no digit", {"5", " "}, 5},
        {"alone and malformed", {"x"}, 0},
        {"the last of two", {"3", "9"}, 9},
    };
    for (const NumberRow& row : rows) {
        SCOPED_TRACE(row.label);
        Fields fields;
        for (const std::string& value : row.values) fields.push_back({"Action-UI-Autorun-Seconds", value});
        const Item item = WriteItem(fields);
        ActionData& data = Fresh();
        Read(data, item, Mode::cAllClauses, 3);
        EXPECT_EQ(data.m_autorunSeconds, row.expected);
    }
}

TEST_F(ActionFieldReceiverTest, TextsAreCutToTheirFieldAndRepeatsKeepTheLast) {
    const std::string longURL = "http://relay.example/" + std::string(1500 - 21, 's');
    const std::string longName(5000, 'n');
    const Item item = WriteItem({{"Site-Context", longURL},
                                 {"Kestle-Context", std::string(60, '1')},
                                 {"Action-UI-Progress-Text", std::string(5000, 'p')},
                                 {"Action-UI-Name", "First name"},
                                 {"Action-UI-Name", longName},
                                 {"Action-UI-1", std::string(40, 'u')},
                                 {"Action-UI-1", "true false"},
                                 {"Action-Parameter", "\"mode\"=\"%41%4a\""},
                                 {"Action-Parameter", "\"mode\" = \"second\""},
                                 {"Action-Parameter", "\"other\"\t=\t\"x=y\""},
                                 {"Action-Parameter", "not a definition"},
                                 {"Action-Download-Prefetch", "1000, sha1:aa, http://relay.example/a"},
                                 {"Action-Download-Prefetch", "20, sha1:bb, http://relay.example/b,c"}});
    ActionData& data = Fresh();
    Read(data, item, Mode::cAllClauses, 100);
    ASSERT_EQ(data.m_siteContext.Length(), 1024u);
    EXPECT_EQ(MakeString(data.m_siteContext.Text()), longURL.substr(0, 1024));
    EXPECT_EQ(MakeString(data.m_kestleContext.Text()), std::string(40, '1'));
    EXPECT_EQ(MakeString(data.m_progressText.Text()), std::string(4096, 'p'));
    EXPECT_EQ(data.m_uiName, longName);
    // The shorter second value replaces the first whole.
    EXPECT_EQ(MakeString(data.m_ui1.Text()), "true false");
    ASSERT_EQ(data.m_parameters->GetCount(), 2u);
    EXPECT_STREQ(data.m_parameters->GetEntry(0).CString(), "mode=AJ");
    EXPECT_STREQ(data.m_parameters->GetEntry(1).CString(), "other=x=y");
    // One download per prefetch field, each in its own entry.
    ASSERT_EQ(data.m_downloads.GetCount(), 2u);
    EXPECT_STREQ(data.m_downloads.GetDownloadFileInfo(0).m_url.CString(), "http://relay.example/a");
    EXPECT_STREQ(data.m_downloads.GetDownloadFileInfo(0).m_size.CString(), "1000");
    EXPECT_STREQ(data.m_downloads.GetDownloadFileInfo(1).m_url.CString(), "http://relay.example/b,c");
    EXPECT_STREQ(data.m_downloads.GetDownloadFileInfo(1).m_hash.CString(), "bb");
    EXPECT_EQ(data.m_contentType, MIMEType(MIMEType::cTextPlain));
}

TEST_F(ActionFieldReceiverTest, GroupModeReadsOnlyTheFieldsTheGroupHeadersDoNotGive) {
    const Item item = WriteItem({{"Content-Type", "application/x-Tavrel-ItClient-Action"},
                                 {"Activate-When", "1 = 2"},
                                 {"Action-Requires-Downloads", "1"},
                                 {"Site-Context", cSiteURL},
                                 {"Kestle-Context", "31"},
                                 {"Action-Parameter", "\"p\"=\"v\""},
                                 {"Action-UI-Name", "ignored"},
                                 {"Action-UI-Autorun-Seconds", "60"},
                                 {"Trivial-Action", "2"},
                                 {"Locking-Exempt", "1"}});
    for (Mode mode : {Mode::cGroup, Mode::cAllClauses}) {
        const bool group = mode == Mode::cGroup;
        SCOPED_TRACE(group ? "group mode" : "every clause");
        ActionData& data = Fresh();
        data.m_trivial = 1;  // as a group header would have set it
        const Reading reading = Read(data, item, mode, 9);
        if (!group) {
            // The false clause stops the reading before the rest of the
            // header, and "trivial-action" not read means not trivial.
            EXPECT_EQ(SentExpressions(), (std::vector<std::string>{"(1 = 2)"}));
            EXPECT_TRUE(data.m_stateSet);
            EXPECT_EQ(reading.clauseText, "1 = 2");
            EXPECT_TRUE(data.m_requiresDownloads.IsEmpty());
            EXPECT_EQ(data.m_trivial, 0);
            continue;
        }
        EXPECT_EQ(MakeString(data.m_requiresDownloads.Text()), "1");
        EXPECT_EQ(MakeString(data.m_siteContext.Text()), cSiteURL);
        EXPECT_EQ(MakeString(data.m_kestleContext.Text()), "31");
        EXPECT_EQ(data.m_contentType,
                  MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cApplication), "x-tavrel-itclient-action"));
        EXPECT_EQ(data.m_parameters->GetCount(), 1u);
        EXPECT_TRUE(SentExpressions().empty());
        EXPECT_EQ(data.m_stateCode, 0);
        EXPECT_FALSE(data.m_stateSet);
        EXPECT_TRUE(data.m_uiName.empty());
        EXPECT_EQ(data.m_autorunSeconds, 0u);
        EXPECT_TRUE(data.m_lockingExempt.empty());
        EXPECT_EQ(data.m_trivial, 1);
        // The reading stopped in the chunk where the body starts, and the
        // part ended where the bytes fed ended.
        EXPECT_EQ(data.m_bodyStart, MakeString(item.Part()).find("\r\n\r\n") + 4);
        EXPECT_LE(reading.fed, data.m_bodyStart + 9);
        EXPECT_LT(reading.fed, item.end - item.start);
        EXPECT_EQ(data.m_itemEnd, reading.fed);
    }
}

// Every name of the field table reaches its own field.
TEST_F(ActionFieldReceiverTest, EachFieldNameFillsItsField) {
    const Fields fields = {
        {"Content-Type", "application/x-Tavrel-ItClient-Action"},
        {"Action-Requires-Downloads", "requires"},
        {"Site-Context", "site"},
        {"Kestle-Context", "kestle"},
        {"Action-Parameter", "\"name\"=\"value\""},
        {"Action-UI-1", "ui1"},
        {"Action-Distribution-Period", "period"},
        {"Action-UI-Allow-Postpone-Seconds", "10"},
        {"Action-UI-Autorun-Seconds", "11"},
        {"Action-UI-Progress-Title", "progress title"},
        {"Action-UI-Progress-Text", "progress text"},
        {"Post-Action-Shutdown", "shutdown"},
        {"Post-Action-UI-Shutdown-Allow-Cancel", "12"},
        {"Post-Action-UI-Shutdown-Postpone-Seconds", "13"},
        {"Post-Action-UI-Message-Title", "message title"},
        {"Post-Action-UI-Message-Text", "message text"},
        {"Action-UI-Deadline-To-Run", "deadline"},
        {"Action-UI-End-User-Group", "group"},
        {"Action-UI-Name", "name"},
        {"Action-UI-Request-Save", "14"},
        {"Action-UI-Short-Description", "short"},
        {"Trivial-Action", "1"},
        {"Action-UI-Confirmation-Message", "confirm"},
        {"Action-UI-Remote-Consoles", "15"},
        {"Locking-Exempt", "exempt"},
        {"Activate-When", "true"},
        {"X-Not-An-Action-Field", "ignored"},
    };
    const Item item = WriteItem(fields);
    ActionData& d = Fresh();
    Read(d, item, Mode::cAllClauses, 5);
    auto text = [](ConstData bytes) { return MakeString(bytes); };
    EXPECT_EQ(d.m_contentType, MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cApplication), "x-tavrel-itclient-action"));
    EXPECT_EQ(text(d.m_requiresDownloads.Text()), "requires");
    EXPECT_EQ(text(d.m_siteContext.Text()), "site");
    EXPECT_EQ(text(d.m_kestleContext.Text()), "kestle");
    EXPECT_EQ(d.m_parameters->GetCount(), 1u);
    EXPECT_EQ(text(d.m_ui1.Text()), "ui1");
    EXPECT_EQ(text(d.m_distributionPeriod.Text()), "period");
    EXPECT_EQ(d.m_allowPostponeSeconds, 10u);
    EXPECT_EQ(d.m_autorunSeconds, 11u);
    EXPECT_EQ(text(d.m_progressTitle.Text()), "progress title");
    EXPECT_EQ(text(d.m_progressText.Text()), "progress text");
    EXPECT_EQ(text(d.m_postActionShutdown.Text()), "shutdown");
    EXPECT_EQ(d.m_shutdownAllowCancel, 12u);
    EXPECT_EQ(d.m_shutdownPostponeSeconds, 13u);
    EXPECT_EQ(text(d.m_postMessageTitle.Text()), "message title");
    EXPECT_EQ(text(d.m_postMessageText.Text()), "message text");
    EXPECT_EQ(text(d.m_deadlineToRun.Text()), "deadline");
    EXPECT_EQ(d.m_endUserGroup, "group");
    EXPECT_EQ(d.m_uiName, "name");
    EXPECT_EQ(d.m_requestSave, 14u);
    EXPECT_EQ(d.m_shortDescription, "short");
    EXPECT_EQ(d.m_trivial, 1);
    EXPECT_EQ(d.m_confirmationMessage, "confirm");
    EXPECT_EQ(d.m_remoteConsoles, 15u);
    EXPECT_EQ(d.m_lockingExempt, "exempt");
    EXPECT_EQ(d.m_stateCode, 1);
    EXPECT_FALSE(d.m_stateSet);
    EXPECT_EQ(d.m_bodyStart, MakeString(item.Part()).find("\r\n\r\n") + 4);
}

}  // namespace
