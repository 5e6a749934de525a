// The engine's network and service inspectors through the built library:
// the interfaces, adapters and gateways of this machine (checked against
// iproute2, sysfs and the kernel's routing table read by Python), the test
// world's stand-ins for them, and the language forms the agent's adapter and
// gateway questions use: "(expression) of" values, "whose" between a
// property and its "of", "as string" after a property, "&".
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::EngineTestContext;

// The agent's adapter question, with the forwarding digit and an optional
// subnet.
std::string AdapterQuestion(const std::string& digit, const std::string& subnet) {
    std::string text = "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address of it as string & \"_" +
                       digit + ",\") of ip interfaces whose ( exists mac address of it and exists cidr string of it "
                               "and exists address of it and loopback of it = false";
    if (subnet.empty()) return text + " ) of network";
    return text + " and (cidr string of it as string) = \"" + subnet + "\") of network";
}

const char cGateways[] = "addresses of gateway lists of adapters of network";
const char cMasks[] = "subnet masks of adapters whose (exists address of gateway lists of it) of network";

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class EngineNetwork : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        R::Clear_Inspector_Caches(nullptr);
    }

    // The values as texts, or "throws <class>" as the one value.
    std::vector<std::string> Ask(const std::string& text) {
        std::vector<std::string> values;
        InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
        try {
            R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
            R::End_Text_Of_Inspector_Expression(handle);
            R::Coerce_Inspector_Expression(handle, "string", "string");
            for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
                 v = R::Next_Value_Of_Inspector_Expression(handle)) {
                auto value = static_cast<const InspectorStringValue*>(v);
                values.emplace_back(value->bytes, value->length);
            }
        } catch (const DebuggableException& e) {
            values = {std::string("throws ") + e.what()};
        }
        R::Delete_Inspector_Expression(handle);
        return values;
    }
    std::string Joined(const std::string& text) {
        std::string joined;
        for (const std::string& value : Ask(text)) joined += value;
        return joined;
    }

    EngineTestContext m_context;
};

TEST_F(EngineNetwork, TheMachineAnswersAsTheSystemToolsDo) {
    struct Row {
        std::string question;
        const char* mode;
    };
    const Row rows[] = {{AdapterQuestion("1", ""), "interfaces"}, {cGateways, "gateways"}, {cMasks, "masks"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const testsupport::ProcessResult expected = testsupport::RunPython("evaluation/engine_network.py", {row.mode});
        ASSERT_EQ(expected.exitCode, 0);
        std::string values;
        for (const std::string& value : Ask(row.question)) values += value + "\n";
        EXPECT_EQ(SortedLines(values), SortedLines(expected.output));
    }
    // This machine runs neither service.
    EXPECT_EQ(Ask("exists main gather service"), std::vector<std::string>{"False"});
    EXPECT_EQ(Ask("exists relay service"), std::vector<std::string>{"False"});
}

TEST_F(EngineNetwork, TheWorldFileStandsInForTheMachine) {
    m_context.SetWorld({
        {"network.interfaces",
         "00:11:22:33:44:55,10.0.0.0/24,10.0.0.5,0;"
         "00:00:00:00:00:00,127.0.0.0/8,127.0.0.1,1;"
         ",192.168.7.0/24,192.168.7.9,0;"  // no hardware address
         "0a:0b:0c:0d:0e:0f,172.16.0.0/12,172.16.4.4,0"},
        {"network.adapters", "10.0.0.5,255.255.255.0,10.0.0.1;127.0.0.1,255.0.0.0,;172.16.4.4,255.240.0.0,172.16.0.1 "
                             "172.16.0.2"},
        {"services", "relay service"},
    });
    struct Row {
        std::string question;
        std::vector<std::string> values;
    };
    const Row rows[] = {
        {AdapterQuestion("1", ""), {"00:11:22:33:44:55_10.0.0.0/24_10.0.0.5_1,", "0a:0b:0c:0d:0e:0f_172.16.0.0/12_172.16.4.4_1,"}},
        {AdapterQuestion("0", "172.16.0.0/12"), {"0a:0b:0c:0d:0e:0f_172.16.0.0/12_172.16.4.4_0,"}},
        {AdapterQuestion("0", "10.9.9.0/24"), {}},
        {cGateways, {"10.0.0.1", "172.16.0.1", "172.16.0.2"}},
        {cMasks, {"255.255.255.0", "255.240.0.0"}},
        {"number of ip interfaces of network", {"4"}},
        {"loopbacks of ip interfaces of network", {"False", "True", "False", "False"}},
        // A property that the interface lacks does not exist: of several
        // interfaces, that one gives nothing.
        {"(mac address of it) of ip interfaces of network", {"00:11:22:33:44:55", "00:00:00:00:00:00", "0a:0b:0c:0d:0e:0f"}},
        {"exists (mac address of it) of ip interfaces whose (address of it = \"192.168.7.9\") of network", {"False"}},
        {"exists relay service", {"True"}},
        {"exists main gather service", {"False"}},
        {"relay service as string", {"relay service"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        EXPECT_EQ(Ask(row.question), row.values);
    }
    // An empty list is no interface at all.
    R::Clear_Inspector_Caches(nullptr);
    m_context.SetWorld({{"network.interfaces", ""}, {"network.adapters", ""}});
    EXPECT_EQ(Ask(AdapterQuestion("1", "")), std::vector<std::string>{});
    EXPECT_EQ(Ask(cGateways), std::vector<std::string>{});
}

TEST_F(EngineNetwork, TheFormsTheQuestionsUse) {
    m_context.processes = {"init", "bash"};
    struct Row {
        const char* question;
        std::vector<std::string> values;
    };
    const Row rows[] = {
        // "as string" applies to the property, not to its object.
        {"name of process \"bash\" as string & \"!\"", {"bash!"}},
        {"(name of it as string & \"!\") of processes", {"init!", "bash!"}},
        {"(length of it) of (\"ab\"; \"abc\")", {"2", "3"}},
        {"((it & \"1\") of (it & \"2\") of \"x\")", {"x21"}},
        // The object of "(expression) of" comes first, so "it" is typed by it.
        {"(it + 1) of \"a\"", {"throws OperationNotDefined"}},
        {"names of processes whose (name of it starts with \"b\")", {"bash"}},
        {"(cidr string of it as string) of network", {"throws OperationNotDefined"}},
        {"ip interfaces whose (true) of \"x\"", {"throws OperationNotDefined"}},
        {"names whose (true) of processes", {"throws OperationNotDefined"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        EXPECT_EQ(Ask(row.question), row.values);
    }
}

}  // namespace
