#include "evaluation/context/TavrelContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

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
    TavrelContext context(&TimeMark::Now, [](uint32_t) {});
    const InspectorHexDigest digest = context.HexSHA1(path.c_str());
    const std::string sha1sum = testsupport::RunCommand("sha1sum '" + path + "' | cut -c1-40 | tr -d '\\n'").output;
    EXPECT_EQ(std::string(digest.text), sha1sum);
}

}  // namespace
