// Pages with embedded relevance end to end, with our engine answering: the
// relevance evaluator's answers and error texts, the file-to-file
// preparation (its failures leave no target), the checking of UI links and
// the posting of a loaded page to the I/O manager.
#include "uilink/pages/PreprocessRelevance.h"

#include <gtest/gtest.h>
#include <dirent.h>

#include <memory>
#include <set>
#include <string>

#include "evaluation/content/AdviceListReceiver.h"
#include "runtime/control/ControlManager.h"
#include "runtime/storage/StoragePath.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "uilink/UIConnect.h"
#include "uilink/UIPageAvailableData.h"
#include "uilink/pages/EvaluateString.h"
#include "uilink/pages/ProcessingInstructionErrors.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

std::set<std::string> Entries(const std::string& directory) {
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

class PageRelevanceTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_previousContext = AdviceListReceiver::context;
        AdviceListReceiver::context = &m_context;
        m_context.settings = {{"_ZIVClient_Page_Value", "from settings"}};
        m_file = m_folder / "data.txt";
        WriteWholeFile(m_file, "abc");
    }
    void TearDown() override { AdviceListReceiver::context = m_previousContext; }

    // The page prepared from source text.
    std::string Prepare(const std::string& page) {
        WriteWholeFile(m_folder / "in.html", page);
        PreprocessRelevance(FileLocation((m_folder / "in.html").c_str()), FileLocation((m_folder / "out.html").c_str()));
        return PathExists(m_folder / "out.html") ? ReadWholeFile(m_folder / "out.html") : "<no target>";
    }

    // The message of the engine for a failing expression, as EvaluateString
    // gives it.
    std::string MessageOf(const std::string& expression) {
        try {
            EvaluateString(&m_context, ConstData(expression), "html");
        } catch (const RelevanceStringEvaluationError& e) {
            return e.what();
        }
        ADD_FAILURE() << expression << " did not fail";
        return "";
    }

    testsupport::EngineTestContext m_context;
    InspectorContext* m_previousContext = nullptr;
    testsupport::TempDir m_folder;
    std::string m_file;
};

TEST_F(PageRelevanceTest, EvaluateStringGivesTheValuesAndPlurality) {
    struct Row {
        std::string text;
        bool plural;
        std::vector<std::string> values;
    };
    const Row rows[] = {
        {"1 + 1", false, {"2"}},
        {"(1;2;3)", true, {"1", "2", "3"}},
        {"html \"<b>x</b>\"", false, {"<b>x</b>"}},
        {"setting \"_ZIVClient_Page_Value\"", false, {"from settings"}},
        {"(1;2) whose (it > 5)", true, {}},
        {"true", false, {"True"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const EvaluateString_Result result = EvaluateString(&m_context, ConstData(row.text), "html");
        EXPECT_EQ(result.plural, row.plural);
        EXPECT_EQ(result.values, row.values);
    }
    for (const std::string& failing : {std::string("1 +"), std::string("file \"") + m_file + "\""}) {
        SCOPED_TRACE(failing);
        EXPECT_FALSE(MessageOf(failing).empty());
    }
    // Running out of memory fails the expression with its message.
    EXPECT_EQ(MessageOf("(true; throw \"bad_alloc\")"), "There's not enough memory.");
}

TEST_F(PageRelevanceTest, RelevanceInstructionsAreAnsweredInThePage) {
    const std::string parseMessage = MessageOf(" 1 +");
    const std::string coercionMessage = MessageOf(" file \"" + m_file + "\"");
    struct Row {
        std::string page;
        std::string output;
    };
    const Row rows[] = {
        {"<p><?relevance 1 + 1?></p>", "<p>2</p>"},
        {"<?Relevance (1;2;3)?>", "123"},
        {"a<?relevance (1;2) whose (it > 5)?>b", "ab"},
        {"<?RELEVANCE 1 + 1?><?xml version=\"1.0\"?>", "<?RELEVANCE 1 + 1?><?xml version=\"1.0\"?>"},
        {"<?relevance html \"<i>i</i>\"?>", "<i>i</i>"},
        {"<?relevance 1 +?> then <?relevance 2?>", "&lt;" + parseMessage + "&gt; then 2"},
        {"<?relevance file \"" + m_file + "\"?>.", "&lt;" + coercionMessage + "&gt;."},
        {"<?relevance\n1\n+\n1?>", "2"},
        {"tail <?relevance 1", "tail &lt;Improperly formatted processing instructions.&gt;"},
        {"", ""},
        {"no instructions at all <b>?</b> <", "no instructions at all <b>?</b> <"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        EXPECT_EQ(Prepare(row.page), row.output);
    }
    // Nothing but the two pages stays in the folder (no temporary file).
    EXPECT_EQ(Entries(m_folder.Path()), (std::set<std::string>{"in.html", "out.html", "data.txt"}));
}

TEST_F(PageRelevanceTest, FailuresLeaveNoTarget) {
    const std::string target = m_folder / "out.html";
    // A missing source removes an old target.
    WriteWholeFile(target, "old");
    PreprocessRelevance(FileLocation((m_folder / "missing.html").c_str()), FileLocation(target.c_str()));
    EXPECT_FALSE(PathExists(target));

    // A target in a folder that does not exist: nothing, and no throw.
    WriteWholeFile(m_folder / "in.html", "x");
    PreprocessRelevance(FileLocation((m_folder / "in.html").c_str()),
                        FileLocation((m_folder / "none/out.html").c_str()));
    EXPECT_FALSE(PathExists(m_folder / "none"));

    // A stop request ends the page: no target, the old one gone too. In a
    // child, since the first stop of a process stays.
    WriteWholeFile(m_folder / "in.html", "before <?relevance 1?> after");
    WriteWholeFile(target, "old");
    const int status = testsupport::RunInChild([&] {
        ControlManager::The().SetStopRequest(7);
        PreprocessRelevance(FileLocation((m_folder / "in.html").c_str()), FileLocation(target.c_str()));
        if (PathExists(target)) return 1;
        return Entries(m_folder.Path()) == std::set<std::string>{"in.html", "data.txt"} ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST(ParseHrefTest, AcceptsOnlyPlainNamesOfTheCacheFolder) {
    struct Row {
        std::string href;
        std::string name;  // "keep": left unchanged
    };
    const Row rows[] = {
        {"cid:load?page=a.html", "a.html"},
        {"CID:LOAD?PAGE=a.html", "a.html"},
        {"Cid:Load?pAge=My_Page-2.html", "My_Page-2.html"},
        {"cid:load?page=a%20b.html", "a b.html"},
        {"cid%3Aload%3Fpage%3Dx", "x"},
        {"cid:load?page=", ""},
        {"cid:load?page=.hidden", "keep"},
        {"cid:load?page=.%2fetc", "keep"},
        {"cid:load?page=..%2F..%2Fetc%2Fpasswd", "keep"},
        {"cid:load?page=a/b.html", "keep"},
        {"cid:load?page=a%2fb.html", "keep"},
        {"cid:load?page=a%00b", "keep"},
        {"cid:load?page=a%e9", "keep"},
        {"cid:load?page=a\\b", "keep"},
        {"cid:load?page", "keep"},
        {"http://x/cid:load?page=a", "keep"},
        {"cid:load%00page=a", "keep"},
        {"", "keep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.href);
        std::string name = "keep";
        ParseHref(row.href, name);
        EXPECT_EQ(name, row.name);
    }
}

class MakePageAvailableTest : public PageRelevanceTest {
protected:
    void SetUp() override {
        PageRelevanceTest::SetUp();
        StoragePath::SetStorageLocation(FileLocation(m_storage.Path().c_str()));
        m_cache = StoragePath::GetUICacheLocation().FullPathName();
        ASSERT_EQ(testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(m_cache)).exitCode, 0);
        Drain();
    }
    void TearDown() override {
        Drain();
        PageRelevanceTest::TearDown();
    }
    void Drain() {
        std::unique_ptr<UIData> record;
        while (MainToIOManagerQueue().ReadMessage(record)) {
        }
    }
    std::unique_ptr<UIData> Next() {
        std::unique_ptr<UIData> record;
        if (!MainToIOManagerQueue().ReadMessage(record)) return nullptr;
        return record;
    }

    testsupport::StoragePathOverride m_storagePath;
    testsupport::TempDir m_storage;
    std::string m_cache;
};

TEST_F(MakePageAvailableTest, PostsTheProcessedPageForTheAskingPageAndChannel) {
    WriteWholeFile(m_cache + "/linked page.html", "<p><?relevance 40 + 2?></p>");
    for (const char* asking : {"_currentDashboard.html", "_CURRENTTECHNICIAN.HTML"}) {
        SCOPED_TRACE(asking);
        MakePageAvailable("CID:Load?Page=linked%20page.html", asking, 7);
        std::unique_ptr<UIData> record = Next();
        ASSERT_TRUE(record);
        ASSERT_EQ(record->Type(), UIDataType::PageAvailable);
        auto& page = static_cast<UIPageAvailableData&>(*record);
        EXPECT_EQ(page.page, "<p>42</p>");
        EXPECT_EQ(page.fileName, asking);
        EXPECT_EQ(page.channel, 7u);
        EXPECT_FALSE(Next());
    }
    EXPECT_EQ(Entries(m_cache), std::set<std::string>{"linked page.html"});
}

TEST_F(MakePageAvailableTest, IgnoresOtherPagesBadLinksAndMissingPages) {
    WriteWholeFile(m_cache + "/linked.html", "text");
    WriteWholeFile(m_storage / "outside.html", "secret");
    struct Row {
        const char* href;
        const char* asking;
    };
    const Row rows[] = {
        {"cid:load?page=linked.html", "_dashboard.html"},
        {"cid:load?page=linked.html", "other.html"},
        {"cid:load?page=", "_currentDashboard.html"},
        {"cid:load?page=..%2Foutside.html", "_currentDashboard.html"},
        {"cid:load?page=missing.html", "_currentDashboard.html"},
        {"cid:load?page=.", "_currentDashboard.html"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.href) + " from " + row.asking);
        MakePageAvailable(row.href, row.asking, 3);
        EXPECT_FALSE(Next());
        EXPECT_EQ(Entries(m_cache), std::set<std::string>{"linked.html"});
    }
}

}  // namespace
