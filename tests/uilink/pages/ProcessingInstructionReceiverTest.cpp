// The processing-instruction filter of pages and the registry behind it,
// with recording evaluators in place of the relevance evaluator: what is
// copied, what is an instruction, the error texts of both modes, and that
// the output is the same however the page is divided into pieces. Python's
// expat parser is the oracle of instruction names and texts in
// well-formed pages.
#include "uilink/pages/ProcessingInstructionReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/streams/StringReceiver.h"
#include "support/TestSupport.h"
#include "uilink/pages/ProcessingInstructionErrors.h"
#include "uilink/pages/ProcessingInstructionEvaluator.h"
#include "uilink/pages/ProcessingInstructionRegistry.h"

namespace {

// Answers an instruction with "[" + its text + "]" and keeps the name and
// text it saw. Lives for the whole process, since the registry keeps
// pointing at it.
class RecordingEvaluator : public ProcessingInstructionEvaluator {
public:
    explicit RecordingEvaluator(const std::string& name) : ProcessingInstructionEvaluator(name) {}
    void Evaluate(const std::string& input, DataReceiver& output, size_t textStart, size_t textEnd) override {
        seen.emplace_back(input.substr(2, textStart - 2), input.substr(textStart, textEnd - textStart));
        output.Receive(ConstData("[" + input.substr(textStart, textEnd - textStart) + "]"));
    }
    std::vector<std::pair<std::string, std::string>> seen;
};

class SyntaxFailingEvaluator : public ProcessingInstructionEvaluator {
public:
    SyntaxFailingEvaluator() : ProcessingInstructionEvaluator("broken") {}
    void Evaluate(const std::string&, DataReceiver&, size_t, size_t) override {
        throw ProcessingInstructionSyntaxException();
    }
};

RecordingEvaluator& Recorder() {
    static RecordingEvaluator recorder("echo");
    static bool registered = [] {
        for (const char* name : {"alpha", "beta", "g-1", "x.y", "relevance", "Relevance", ""}) recorder.Register(name);
        return true;
    }();
    (void)registered;
    return recorder;
}

void RegisterTestEvaluators() {
    Recorder();
    static SyntaxFailingEvaluator broken;
    // A run of the real page evaluator elsewhere in the program renews its
    // own names; take them back for these tests.
    for (const char* name : {"echo", "alpha", "beta", "g-1", "x.y", "relevance", "Relevance", ""}) {
        ProcessingInstructionRegistry::The().Register(name, &Recorder());
    }
}

std::string Filter(const std::vector<std::string>& pieces, bool tolerant) {
    std::string out;
    StringReceiver sink(out);
    ProcessingInstructionReceiver filter(sink, tolerant);
    filter.Start();
    for (const std::string& piece : pieces) filter.Receive(ConstData(piece));
    filter.ReceiveEnd();
    return out;
}

// Whole, every split in two, and one byte a time all give expected.
void ExpectSameForEverySplit(const std::string& page, const std::string& expected, bool tolerant = true) {
    EXPECT_EQ(Filter({page}, tolerant), expected);
    for (size_t k = 0; k <= page.size(); ++k) {
        SCOPED_TRACE("split at " + std::to_string(k));
        EXPECT_EQ(Filter({page.substr(0, k), page.substr(k)}, tolerant), expected);
    }
    std::vector<std::string> bytes;
    for (char c : page) bytes.emplace_back(1, c);
    EXPECT_EQ(Filter(bytes, tolerant), expected);
}

class ProcessingInstructionReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestEvaluators();
        Recorder().seen.clear();
    }
};

TEST_F(ProcessingInstructionReceiverTest, PagesWithoutInstructionsAreCopiedByteForByte) {
    const std::string pages[] = {
        "",
        "<html><body>a < b ? c > d</body></html>",
        "?> before any opening, > and ? and < alone",
        std::string("binary \0\xff<\x01?", 13),
        "ends with <",
        "<<<<",
        "< ?x ?>",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ExpectSameForEverySplit(page, page);
        ExpectSameForEverySplit(page, page, false);
    }
}

TEST_F(ProcessingInstructionReceiverTest, InstructionsAreFoundWhereverThePageIsSplit) {
    struct Row {
        std::string page;
        std::string output;
    };
    const Row rows[] = {
        {"a<?echo 1+1?>b", "a[ 1+1]b"},
        {"<?alpha x?><?beta y?>", "[ x][ y]"},
        {"<?xml version=\"1.0\"?><p/>", "<?xml version=\"1.0\"?><p/>"},
        {"<?RELEVANCE 1?>", "<?RELEVANCE 1?>"},
        {"<?relevance 1?>|<?Relevance 2?>", "[ 1]|[ 2]"},
        // The four bytes are an instruction with an empty name.
        {"x<?\?>y", "x[]y"},
        // The '?' of the opening never closes: "<?>" goes on to the next "?>".
        {"<?>echo?>", "<?>echo?>"},
        {"<?echo a<?b?>c", "[ a<?b]c"},
        {"<?echo a?b>c?>", "[ a?b>c]"},
        {"<?echo?\?>", "[?]"},
        {"<?echo\tt?>", "[\tt]"},
        {"<?echo\nt?>", "[\nt]"},
        {"<?echo?>", "[]"},
        {"<<?echo q?>", "<[ q]"},
        {"<?echo q?\?>>", "[ q?]>"},
        {"last <", "last <"},
        {"<?unknown stays ?>", "<?unknown stays ?>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        ExpectSameForEverySplit(row.page, row.output);
        ExpectSameForEverySplit(row.page, row.output, false);
    }
}

TEST_F(ProcessingInstructionReceiverTest, UnclosedAndMalformedInstructionsInBothModes) {
    const std::string unclosed = "&lt;Improperly formatted processing instructions.&gt;";
    const std::string syntax = "&lt;Processing instruction syntax error.&gt;";
    // Tolerant: the text stands in the instruction's place, which is dropped.
    ExpectSameForEverySplit("a<?echo never closed", "a" + unclosed);
    ExpectSameForEverySplit("a<?>", "a" + unclosed);
    ExpectSameForEverySplit("a<?echo ?", "a" + unclosed);
    ExpectSameForEverySplit("a<?broken x?>b<?echo y?>", "a" + syntax + "b[ y]");

    // Strict: the exceptions pass out, with their fixed messages.
    for (const std::vector<std::string>& pieces :
         {std::vector<std::string>{"a<?echo"}, {"a<", "?"}, {"<?x ?"}}) {
        try {
            Filter(pieces, false);
            ADD_FAILURE() << "no exception";
        } catch (const UnclosedProcessingInstructionException& e) {
            EXPECT_STREQ(e.what(), "Unclosed Processing Instruction: Found <? but did not find ?>.");
        }
    }
    try {
        Filter({"<?broken?>"}, false);
        ADD_FAILURE() << "no exception";
    } catch (const ProcessingInstructionSyntaxException& e) {
        EXPECT_STREQ(e.what(), "Found Processing Instruction that did not start with <? (failed assertion).");
    }
}

TEST_F(ProcessingInstructionReceiverTest, StartForgetsAnEarlierUnfinishedPage) {
    std::string out;
    StringReceiver sink(out);
    ProcessingInstructionReceiver filter(sink, true);
    filter.Start();
    filter.Receive(ConstData("x<?echo open"));
    filter.Start();
    filter.Receive(ConstData("plain<"));
    filter.Start();
    filter.Receive(ConstData("y"));
    filter.ReceiveEnd();
    EXPECT_EQ(out, "y");
}

TEST(ProcessingInstructionRegistryTest, RefusesInstructionsWithoutTheirDelimiters) {
    RegisterTestEvaluators();
    std::string out;
    StringReceiver sink(out);
    for (const char* input : {"", "<?", "<?>", "echo ?>", "<?echo", "<!echo?>", "<?echo?"}) {
        SCOPED_TRACE(input);
        EXPECT_THROW(ProcessingInstructionRegistry::The().RunEvaluator(input, sink),
                     ProcessingInstructionSyntaxException);
    }
    EXPECT_EQ(out, "");
    // Names are compared byte for byte; registering again replaces.
    static RecordingEvaluator other("Echo");
    EXPECT_EQ(ProcessingInstructionRegistry::The().Find("Echo"), &other);
    EXPECT_EQ(ProcessingInstructionRegistry::The().Find("echo"), &Recorder());
    other.Register("echo");
    EXPECT_EQ(ProcessingInstructionRegistry::The().Find("echo"), &other);
    RegisterTestEvaluators();
}

// expat reports every instruction of a well-formed page (but the XML
// declaration) as a target and data; our filter must hand the evaluator the
// same name, and the same text once the blanks expat skips are skipped.
TEST_F(ProcessingInstructionReceiverTest, NamesAndTextsAgreeWithExpat) {
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<html><?alpha one two?><body>\n"
        "<p>a &lt; b<?beta   spaced\tout\n lines ?></p><?g-1?>\n"
        "<?x.y with ? inside and > too?><?unknown not ours?>"
        "<?alpha\n\tnext line?></body></html>\n";
    testsupport::TempDir dir;
    const std::string path = dir / "page.xml";
    testsupport::WriteWholeFile(path, page);
    const testsupport::ProcessResult oracle = testsupport::RunPython("uilink/pages/expat_instructions.py", {path});
    ASSERT_EQ(oracle.exitCode, 0);

    const std::string ours = Filter({page}, false);
    std::string seen;
    for (const auto& [name, text] : Recorder().seen) {
        if (name == "unknown") continue;
        const size_t first = text.find_first_not_of(" \t\n\r");
        seen += name + '\x01' + (first == std::string::npos ? "" : text.substr(first)) + '\x02';
    }
    // The unregistered instruction and the declaration pass unchanged.
    EXPECT_NE(ours.find("<?unknown not ours?>"), std::string::npos);
    EXPECT_EQ(ours.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    std::string expected = oracle.output;
    // expat also reports the unregistered one; drop it.
    const std::string unknown = std::string("unknown\x01not ours\x02");
    expected.erase(expected.find(unknown), unknown.size());
    EXPECT_EQ(seen, expected);
}

}  // namespace
