// The relevance engine library as the agent sees it: loaded from the build,
// called only through the bound entry points, over a test context.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "runtime/control/ControlManager.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::EngineTestContext;

// One expression handle, given back in the destructor.
class Handle {
public:
    explicit Handle(InspectorContext* context) : m_handle(R::Create_New_Inspector_Expression(context)) {}
    ~Handle() { R::Delete_Inspector_Expression(m_handle); }
    InspectorExpression* operator*() const { return m_handle; }

    void SetText(const std::vector<std::string>& pieces) {
        R::Reset_Inspector_Expression(m_handle);
        for (const std::string& piece : pieces) {
            R::Add_Text_To_Inspector_Expression(m_handle, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        R::End_Text_Of_Inspector_Expression(m_handle);
    }
    std::string TypeName() {
        InspectorSpan span = {nullptr, nullptr};
        R::Precoercion_Type_Name_Of_Inspector_Expression(m_handle, &span);
        return std::string(span.begin, span.end);
    }
    void Coerce(const char* type) { R::Coerce_Inspector_Expression(m_handle, type, type); }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const void* v = R::First_Value_Of_Inspector_Expression(m_handle); v;
             v = R::Next_Value_Of_Inspector_Expression(m_handle)) {
            auto value = static_cast<const InspectorStringValue*>(v);
            texts.emplace_back(value->bytes, value->length);
        }
        return texts;
    }
    // Fetches every value without looking at it.
    void Drain() {
        for (const void* v = R::First_Value_Of_Inspector_Expression(m_handle); v;
             v = R::Next_Value_Of_Inspector_Expression(m_handle)) {
        }
    }
    // The guard's truth values and its fingerprint.
    std::vector<bool> Truths(InspectionFingerprint& fingerprint) {
        fingerprint = {{0, 0, 0, 0}};
        std::vector<bool> truths;
        for (const void* v = R::First_Value_Of_Inspector_Expression_With_Fingerprint(m_handle, &fingerprint); v;
             v = R::Next_Value_Of_Inspector_Expression_With_Fingerprint(m_handle, &fingerprint)) {
            truths.push_back(*static_cast<const uint8_t*>(v) != 0);
        }
        return truths;
    }

private:
    InspectorExpression* m_handle;
};

class Engine : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        R::Clear_Inspector_Caches(nullptr);
        m_context.SetWorld({{"color", "blue"}, {"size", "3"}});
        m_context.settings = {{"_ZIVClient_Test_Value", "forty two"}};
        m_context.processes = {"init", "bash", "sshd", "bashful"};
        m_context.sites = {"actionsite", "Updates"};
        m_context.currentSite = 1;
        m_context.items = {
            {1, 10, true, "Subject: first\r\nX-Kind: fix\r\n\r\n"},
            {0, 11, true, "Subject: elsewhere\r\n\r\n"},
            {1, 12, false, "Subject: second\r\nX-Kind: task\r\nX-Last: end\r\n\r\n"},
        };
        m_context.cidr = "192.168.7.0/24";
        m_file = m_folder / "data.txt";
        testsupport::WriteWholeFile(m_file, "abc");
    }

    // The values of the expression as texts, with its type name and plurality.
    struct Answer {
        std::string type;
        bool plural;
        std::vector<std::string> values;
    };
    Answer Ask(const std::string& text) {
        Handle handle(&m_context);
        handle.SetText({text});
        Answer answer;
        answer.type = handle.TypeName();
        answer.plural = R::Is_Inspector_Expression_Plural(*handle);
        handle.Coerce("string");
        answer.values = handle.Texts();
        return answer;
    }
    // The class name of what the expression throws while it is parsed or
    // evaluated, or "" when it throws nothing.
    std::string Failure(const std::string& text, const char* type = "string") {
        try {
            Handle handle(&m_context);
            handle.SetText({text});
            handle.Coerce(type);
            handle.Drain();
        } catch (const DebuggableException& e) {
            return e.what();
        } catch (const std::bad_alloc&) {
            return "bad_alloc";
        }
        return "";
    }

    testsupport::TempDir m_folder;
    std::string m_file;
    EngineTestContext m_context;
};

struct LanguageRow {
    std::string text;
    const char* type;
    bool plural;
    std::vector<std::string> values;
};

TEST_F(Engine, EvaluatesTheLanguage) {
    const LanguageRow rows[] = {
        {"true", "boolean", false, {"True"}},
        {"not false and (1 < 2 or false)", "boolean", false, {"True"}},
        {"1 + 2 * 3 - 4 / 2", "integer", false, {"5"}},
        {"\"a%41b%2522\" & \"!\"", "string", false, {"aAb%22!"}},
        {"(1;2;3)", "integer", true, {"1", "2", "3"}},
        {"number of (1;2;3)", "integer", false, {"3"}},
        {"(1;2;3;4) whose (it > 2)", "integer", true, {"3", "4"}},
        {"exists (1;2) whose (it > 5)", "boolean", false, {"False"}},
        {"(\"abc\" contains \"b\") and (\"abc\" starts with \"ab\") and (\"abc\" ends with \"bc\")", "boolean", false,
         {"True"}},
        {"html \"<b>x</b>\"", "html", false, {"<b>x</b>"}},
        {"timed 5", "timed(integer)", false, {"5"}},
        {"timed \"x\"", "timed(string)", false, {"x"}},
        {"TRUE = True", "boolean", false, {"True"}},
        {"length of \"four\"", "integer", false, {"4"}},
        {"world \"color\"", "string", false, {"blue"}},
        {"exists world \"shape\"", "boolean", false, {"False"}},
        {"setting \"_ZIVClient_Test_Value\"", "string", false, {"forty two"}},
        {"exists setting \"_ZIVClient_Missing\"", "boolean", false, {"False"}},
        {"names of processes whose (name of it starts with \"bash\")", "string", true, {"bash", "bashful"}},
        {"exists process \"sshd\"", "boolean", false, {"True"}},
        {"number of processes", "integer", false, {"4"}},
        {"name of current site", "string", false, {"Updates"}},
        {"names of sites", "string", true, {"actionsite", "Updates"}},
        {"ids of items", "integer", true, {"10", "12"}},
        {"ids of relevant items", "integer", true, {"10"}},
        {"headers \"subject\" of items", "string", true, {"first", "second"}},
        {"headers \"X-Last\" of items", "string", true, {"end"}},
        {"ids of items whose (header \"x-kind\" of it = \"task\")", "integer", true, {"12"}},
        {"wake on lan subnet", "string", false, {"192.168.7.0/24"}},
        {"exists file \"/nonexistent/file\"", "boolean", false, {"False"}},
    };
    for (const LanguageRow& row : rows) {
        SCOPED_TRACE(row.text);
        Answer answer = Ask(row.text);
        EXPECT_EQ(answer.type, row.type);
        EXPECT_EQ(answer.plural, row.plural);
        EXPECT_EQ(answer.values, row.values);
    }
}

TEST_F(Engine, ReadsFilesAndTheOperatingSystem) {
    struct stat status;
    ASSERT_EQ(stat(m_file.c_str(), &status), 0);
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    std::string file = "file \"" + m_file + "\"";
    EXPECT_EQ(Ask("exists " + file).values, std::vector<std::string>{"True"});
    EXPECT_EQ(Ask("size of " + file).values, std::vector<std::string>{"3"});
    EXPECT_EQ(Ask("modification time of " + file).values,
              std::vector<std::string>{std::to_string(status.st_mtime)});
    EXPECT_EQ(Ask("name of " + file).values, std::vector<std::string>{"data.txt"});
    // SHA-1 of "abc" (FIPS 180 test vector), through the hashing facet.
    EXPECT_EQ(Ask("sha1 of " + file).values,
              std::vector<std::string>{"a9993e364706816aba3e25717850c26c9cd0d89d"});
    EXPECT_EQ(Ask("name of operating system").values, std::vector<std::string>{names.sysname});
    EXPECT_EQ(Ask("release of operating system").values, std::vector<std::string>{names.release});
    EXPECT_EQ(Ask("exists file \"" + m_folder.Path() + "\"").values, std::vector<std::string>{"False"})
        << "a directory is no file";
}

struct FailureRow {
    std::string text;
    const char* failure;
};

TEST_F(Engine, RefusesTextItCannotParse) {
    const FailureRow rows[] = {
        {"(1", "ParsingFailure"},
        {"1 +", "ParsingFailure"},
        {"", "ParsingFailure"},
        {"frobnicate", "ParsingFailure"},
        {"it", "ItUsedWithoutWhose"},
        {"not 1", "BooleanExpressionRequired"},
        {"(1;2) whose (it)", "BooleanExpressionRequired"},
        {"1 = \"a\"", "IncompatibleTypes"},
        {"1; \"a\"", "IncompatibleTypes"},
        {"(1;2) = 1", "SingularExpressionRequired"},
        {"size of operating system", "OperationNotDefined"},
        {"true + 1", "OperationNotDefined"},
        {"\"abc", "UnfinishedStringConstant"},
        {"\"%4\"", "StringEncodingError"},
        {"\"%zz\"", "StringEncodingError"},
        {"99999999999999999999", "IntegerConstantTooLarge"},
        {"1 == 1", "InvalidOperator"},
        {"1 # 2", "UnexpectedCharacter"},
        {std::string(65, 'w'), "WordTooLong"},
        {"a b c d e f g h i j k l m n o p q", "PhraseTooLong"},
        {"\"" + std::string(4097, 's') + "\"", "StringConstantTooLong"},
        {std::string(300, '(') + "1" + std::string(300, ')'), "ParsingFailure"},
        {"1 = 1 = 1", "ParsingFailure"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 80));
        EXPECT_EQ(Failure(row.text), row.failure);
    }
    // Long chains and moderate nesting are fine.
    std::string chain = "true";
    for (int i = 0; i < 150; ++i) chain += " and true";
    EXPECT_EQ(Failure(chain), "");
    EXPECT_EQ(Failure(std::string(100, '(') + "1" + std::string(100, ')')), "");
}

TEST_F(Engine, EvaluationFailures) {
    const FailureRow rows[] = {
        {"world \"shape\"", "NoSuchObject"},
        {"(1;2) + 1", "SingularExpressionRequired"},
        {"size of file \"/nonexistent\"", "NoSuchObject"},
        {"1 / 0", "OperationNotDefined"},
        {"9223372036854775807 + 1", "OperationNotDefined"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Failure(row.text), row.failure);
    }
    // Without a context, inspectors have nothing to read.
    Handle handle(nullptr);
    handle.SetText({"world \"color\""});
    handle.Coerce("string");
    EXPECT_THROW(handle.Texts(), NoInspectorContext);
    handle.SetText({"1 + 1"});
    handle.Coerce("string");
    EXPECT_EQ(handle.Texts(), std::vector<std::string>{"2"});
}

TEST_F(Engine, CoercionTakesTheTypesTheValuesCanTake) {
    struct Row {
        std::string text;
        const char* type;
        const char* failure;
    };
    const std::string file = "file \"" + m_file + "\"";
    const Row rows[] = {
        {"1", "boolean", "ConversionHasWrongType"},
        {"true", "boolean", ""},
        {"1", "integer", ""},
        {"1", "html", ""},
        {file, "html", "ConversionHasWrongType"},
        {file, "file", ""},
        {file, "string", ""},
        {"1", "weird", "ConversionHasWrongType"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text + " as " + row.type);
        EXPECT_EQ(Failure(row.text, row.type), row.failure);
    }
    try {
        Failure("1", "boolean");
        Handle handle(&m_context);
        handle.SetText({"1"});
        handle.Coerce("boolean");
        ADD_FAILURE();
    } catch (const ConversionHasWrongType& e) {
        EXPECT_STREQ(e.TypeText(), "boolean");
    }
}

TEST_F(Engine, GuardPiecesMaySplitAnywhere) {
    // The pieces a guard arrives in: "(" clause ")" and "and(" clause ")",
    // with no blank, split at every place and byte by byte.
    const std::string whole = "(world \"color\" = \"blue\")and(number of processes > 2)";
    Handle handle(&m_context);
    InspectionFingerprint expected;
    handle.SetText({"(", "world \"color\" = \"blue\"", ")", "and(", "number of processes > 2", ")"});
    handle.Coerce("boolean");
    ASSERT_EQ(handle.Truths(expected), std::vector<bool>{true});
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        handle.SetText({whole.substr(0, cut), whole.substr(cut)});
        handle.Coerce("boolean");
        InspectionFingerprint fingerprint;
        EXPECT_EQ(handle.Truths(fingerprint), std::vector<bool>{true});
        EXPECT_EQ(fingerprint, expected);
    }
    std::vector<std::string> bytes;
    for (char c : whole) bytes.emplace_back(1, c);
    handle.SetText(bytes);
    handle.Coerce("boolean");
    InspectionFingerprint fingerprint;
    EXPECT_EQ(handle.Truths(fingerprint), std::vector<bool>{true});
    EXPECT_EQ(fingerprint, expected);
}

TEST_F(Engine, TheSameHandleIsCoercedTwice) {
    // The text-result order: precoercion type name, the caller's type, then "string".
    Handle handle(&m_context);
    handle.SetText({"html \"<i>a</i>\""});
    EXPECT_EQ(handle.TypeName(), "html");
    handle.Coerce("html");
    handle.Coerce("string");
    EXPECT_EQ(handle.TypeName(), "html") << "asked after coercion as well";
    EXPECT_EQ(handle.Texts(), std::vector<std::string>{"<i>a</i>"});
    handle.SetText({"2 * 21"});
    handle.Coerce("html");
    handle.Coerce("string");
    EXPECT_EQ(handle.Texts(), std::vector<std::string>{"42"});
}

TEST_F(Engine, FingerprintsFollowTheInputs) {
    Handle handle(&m_context);
    handle.SetText({"world \"color\" = \"blue\""});
    handle.Coerce("boolean");
    InspectionFingerprint first;
    ASSERT_EQ(handle.Truths(first), std::vector<bool>{true});
    EXPECT_FALSE(first == cUnevaluatedFingerprint);
    EXPECT_TRUE(R::Inspector_Expression_Seems_Unchanged(*handle, first));
    EXPECT_TRUE(R::Fingerprint_Seems_Unchanged(&first, &m_context));

    // Evaluated again over the same inputs: the same fingerprint.
    InspectionFingerprint again;
    handle.Truths(again);
    EXPECT_EQ(again, first);

    // The input changes: the old fingerprint is no longer "unchanged", also
    // before the caches are cleared, and the new evaluation differs.
    m_context.SetWorld({{"color", "red"}});
    EXPECT_FALSE(R::Inspector_Expression_Seems_Unchanged(*handle, first));
    EXPECT_FALSE(R::Fingerprint_Seems_Unchanged(&first, &m_context));
    R::Clear_Inspector_Caches(&m_context);
    InspectionFingerprint changed;
    EXPECT_EQ(handle.Truths(changed), std::vector<bool>{false});
    EXPECT_FALSE(changed == first);
    EXPECT_TRUE(R::Fingerprint_Seems_Unchanged(&changed, &m_context));

    // Back to the first world: the first fingerprint holds again.
    m_context.SetWorld({{"color", "blue"}});
    EXPECT_TRUE(R::Fingerprint_Seems_Unchanged(&first, &m_context));

    // Another expression does not take this fingerprint as its own.
    Handle other(&m_context);
    other.SetText({"true"});
    other.Coerce("boolean");
    EXPECT_FALSE(R::Inspector_Expression_Seems_Unchanged(*other, first));

    // The mark of a guard never evaluated, and one never handed out.
    InspectionFingerprint unevaluated = cUnevaluatedFingerprint;
    EXPECT_FALSE(R::Fingerprint_Seems_Unchanged(&unevaluated, &m_context));
    EXPECT_FALSE(R::Inspector_Expression_Seems_Unchanged(*handle, unevaluated));
    InspectionFingerprint unknown = {{1, 2, 3, 4}};
    EXPECT_FALSE(R::Fingerprint_Seems_Unchanged(&unknown, &m_context));
    EXPECT_FALSE(R::Fingerprint_Seems_Unchanged(nullptr, &m_context));
}

TEST_F(Engine, EqualFingerprintsMeanEqualTruths) {
    // Constant guards, over no input at all, still differ by their truth.
    std::vector<std::pair<InspectionFingerprint, bool>> seen;
    for (const char* text : {"true", "false", "1 = 1", "1 = 2", "true", "exists process \"init\""}) {
        Handle handle(&m_context);
        handle.SetText({text});
        handle.Coerce("boolean");
        InspectionFingerprint fingerprint;
        std::vector<bool> truths = handle.Truths(fingerprint);
        ASSERT_EQ(truths.size(), 1u);
        EXPECT_FALSE(fingerprint == cUnevaluatedFingerprint);
        for (const auto& [other, truth] : seen) {
            if (other == fingerprint) {
                EXPECT_EQ(truth, truths[0]) << text;
            }
        }
        seen.emplace_back(fingerprint, truths[0]);
    }
    // A process that starts changes the fingerprint of a process guard.
    Handle handle(&m_context);
    handle.SetText({"exists process \"cron\""});
    handle.Coerce("boolean");
    InspectionFingerprint before;
    EXPECT_EQ(handle.Truths(before), std::vector<bool>{false});
    m_context.processes.push_back("cron");
    EXPECT_FALSE(R::Fingerprint_Seems_Unchanged(&before, &m_context));
}

TEST_F(Engine, InterruptionUnwindsThroughTheEngine) {
    Handle handle(&m_context);
    handle.SetText({"(world \"color\" = \"blue\") and (world \"size\" = \"3\")"});
    handle.Coerce("boolean");
    InspectionFingerprint fingerprint;
    // Too soon: the engine asks and goes on.
    EXPECT_EQ(handle.Truths(fingerprint), std::vector<bool>{true});
    EXPECT_GT(m_context.tooSoonCalls, 0);
    EXPECT_EQ(m_context.interruptCalls, 0);
    // No longer too soon, nothing pending: the event is asked for and returns.
    m_context.tooSoon = false;
    EXPECT_EQ(handle.Truths(fingerprint), std::vector<bool>{true});
    EXPECT_GT(m_context.interruptCalls, 0);
    // The agent's ControlAction, thrown from the interrupter, arrives as an
    // InspectorInterruption, and the handle stays usable.
    m_context.interrupt = true;
    EXPECT_THROW(handle.Truths(fingerprint), InspectorInterruption);
    try {
        handle.Truths(fingerprint);
    } catch (const ControlAction& e) {
        EXPECT_STREQ(e.what(), "ControlAction");
    }
    m_context.interrupt = false;
    EXPECT_EQ(handle.Truths(fingerprint), std::vector<bool>{true});

    // Thrown from a facet in the middle of a long hash.
    m_context.interruptHashing = true;
    handle.SetText({"sha1 of file \"" + m_file + "\" = \"\""});
    handle.Coerce("boolean");
    EXPECT_THROW(handle.Truths(fingerprint), InspectorInterruption);
}

}  // namespace
