// The sites layer's hook tables: what a site does while no content index is
// wired in (no content files, and a data file that lists some is kept for a
// later load rather than taken for damaged), the same file once the agent's
// hooks are installed, and the site-level relevance decision over a
// recording fake of the evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteMapHolder.h"
#include "sites/SiteServiceHooks.h"
#include "sites/filelists/STDFileList.h"
#include "sites/gathering/CheckSiteLevelRelevance.h"
#include "support/ClientLogEntries.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::TempDir;

class SiteHooks : public testing::Test {
protected:
    void SetUp() override {
        SiteMapHolder::ReleaseAll();
        content.Hooks() = SiteContentHooks::Defaults();
        services.Hooks() = SiteServiceHooks::Defaults();
    }
    void TearDown() override {
        Site::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }

    std::string SiteDir(const std::string& name) const { return dir / ("__ZIVData/" + name); }
    std::string DataFile(const std::string& name) const { return SiteDir(name) + "/__Local/SiteData"; }

    void WriteFixture(const std::string& name, const std::string& json) {
        testsupport::RunCommand("mkdir -p '" + SiteDir(name) + "/__Local'");
        testsupport::ProcessResult result = testsupport::RunPython("oracles/site_data.py", {DataFile(name)}, json);
        ASSERT_EQ(result.exitCode, 0) << json;
    }

    HookOverride<SiteContentHooks> content;
    HookOverride<SiteServiceHooks> services;
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride log;
};

TEST_F(SiteHooks, WithoutTheContentIndexASiteHasNoContentFiles) {
    Site site("Alone", "http://relay.example/alone");
    EXPECT_EQ(site.FirstMessageFile(), nullptr);
    EXPECT_EQ(site.AddMessageFile(FileLocation("/nowhere/a.zkm")), nullptr);
    EXPECT_EQ(site.FindMessageFile(FileLocation("/nowhere/a.zkm")), nullptr);
    EXPECT_EQ(site.MessageFileCount(), 0u);
    EXPECT_EQ(site.FileMissingCount(), 0u);
    EXPECT_EQ(SiteServiceHooks::The().ActionSite(), nullptr);
    EXPECT_FALSE(SiteServiceHooks::The().ServerNeedsBrokenUrls());
}

TEST_F(SiteHooks, ASiteWithoutContentFilesSavesAndLoadsWithoutTheContentIndex) {
    Site* site = new Site("Plain", URL(ConstData("http://relay.example/plain")), SiteType(), "");
    site->SetVersionInfo(7, ConstManyVersionRef());
    site->Save();
    delete site;
    SiteMapHolder::ReleaseAll();
    ASSERT_TRUE(SiteMapHolder::FindAll(true));
    Site* loaded = Site::Load("Plain", nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetVersion(), 7u);
    EXPECT_EQ(loaded->MessageFileCount(), 0u);
}

// A content-file block is the content index's to read: without it the load
// fails as a system error would, keeping every file, and a load with the
// agent's hooks then restores the file.
TEST_F(SiteHooks, ContentFilesWaitForTheContentIndex) {
    testsupport::RunCommand("mkdir -p '" + SiteDir("one") + "'");
    testsupport::WriteWholeFile(SiteDir("one") + "/a.zkm", std::string(300, 'c'));
    testsupport::RunCommand("touch -d @1600000000 '" + SiteDir("one") + "/a.zkm'");
    WriteFixture("one", R"({"version": "1.1.2", "url": "http://r/one", "start": 1,
        "files": [{"name": "a.zkm", "length": 300, "mtime": 1600000000, "ids": [1, 2, 3]}]})");
    const std::string written = testsupport::ReadWholeFile(DataFile("one"));

    EXPECT_THROW(Site::Load("one", nullptr), NoContentIndex);
    EXPECT_EQ(Site::FindSiteByName("one"), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("one"), nullptr);
    ASSERT_TRUE(PathExists(DataFile("one")));
    EXPECT_EQ(testsupport::ReadWholeFile(DataFile("one")), written);
    EXPECT_TRUE(PathExists(SiteDir("one") + "/a.zkm"));

    InstallSiteHooks();
    Site* site = Site::Load("one", nullptr);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(site->FirstMessageFile(), nullptr);
    EXPECT_EQ(site->MessageFileCount(), 1u);
    EXPECT_EQ(site->FindMessageFile(StoragePath::LocalSiteFile(site->SiteDirectory(), "a.zkm")),
              site->FirstMessageFile());
    delete site;
}

// What the recording evaluation answers, and whether it throws.
enum class Answer { cRelevant, cNotRelevant, cNotEvaluated, cEngineFailure };
Answer gAnswer = Answer::cRelevant;
std::vector<std::string> gAsked;

SiteRelevance RecordedRelevance(const Site& site, ConstData relevance, InspectorContext*) {
    gAsked.push_back(std::string(site.Name().CString()) + ":" + std::string(relevance.Chars(), relevance.Length()));
    switch (gAnswer) {
        case Answer::cRelevant:
            return SiteRelevance::cRelevant;
        case Answer::cNotRelevant:
            return SiteRelevance::cNotRelevant;
        case Answer::cNotEvaluated:
            return SiteRelevance::cNotEvaluated;
        case Answer::cEngineFailure:
            throw ParsingFailure();
    }
    return SiteRelevance::cNotEvaluated;
}

SiteRelevance Interrupted(const Site&, ConstData, InspectorContext*) { throw InspectorInterruption(); }

void FillList(STDFileList& list) {
    for (const char* name : {"a.zkm", "b.zkm"}) {
        list.AddItem(STDFileItem(FileLocation("/nowhere"), Stringy(name), Instant(), 1, ConstManyVersionRef(),
                                 ConstManyVersionRef()));
    }
    list.SetSiteLevelRelevance("false");
}

TEST_F(SiteHooks, OnlyADefiniteFalseEmptiesAFileList) {
    struct Row {
        Answer answer;
        bool masterActionSite;
        bool withContext;
        uint32_t itemsLeft;
        size_t asked;
    } const rows[] = {
        {Answer::cNotRelevant, false, true, 0, 1},   {Answer::cRelevant, false, true, 2, 1},
        {Answer::cNotEvaluated, false, true, 2, 1},  {Answer::cEngineFailure, false, true, 2, 1},
        {Answer::cNotRelevant, true, true, 2, 0},    {Answer::cNotRelevant, false, false, 2, 0},
    };
    content.Hooks().EvaluateSiteRelevance = RecordedRelevance;
    InspectorContext context;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "answer " << static_cast<int>(row.answer) << " master "
                                        << row.masterActionSite << " context " << row.withContext);
        gAnswer = row.answer;
        gAsked.clear();
        Site site("Checked", "http://relay.example/checked", row.masterActionSite);
        if (row.masterActionSite) site.SetMasterActionType();
        STDFileList list(STDFileListMode::ClientFilesOnly);
        FillList(list);
        CheckSiteLevelRelevance(site, list, row.withContext ? &context : nullptr);
        EXPECT_EQ(list.Count(), row.itemsLeft);
        ASSERT_EQ(gAsked.size(), row.asked);
        if (row.asked) {
            EXPECT_EQ(gAsked[0], "Checked:false");
        }
    }
    EXPECT_TRUE(testsupport::ClientLogHas("Site level relevance is false 'false'."));
}

TEST_F(SiteHooks, AnInterruptionOfTheRelevancePassesOn) {
    content.Hooks().EvaluateSiteRelevance = Interrupted;
    InspectorContext context;
    Site site("Checked", "http://relay.example/checked");
    STDFileList list(STDFileListMode::ClientFilesOnly);
    FillList(list);
    EXPECT_THROW(CheckSiteLevelRelevance(site, list, &context), InspectorInterruption);
    EXPECT_EQ(list.Count(), 2u);
}

// The held evaluation is let go however the scope ends.
int gHolds = 0;
void CountHold() { ++gHolds; }
void CountRelease() { --gHolds; }

TEST_F(SiteHooks, AHeldEvaluationIsLetGoWhenItsScopeEnds) {
    content.Hooks().HoldEvaluation = CountHold;
    content.Hooks().ReleaseEvaluation = CountRelease;
    try {
        HeldEvaluation held;
        EXPECT_EQ(gHolds, 1);
        throw FormatError();
    } catch (const FormatError&) {
        // The point: the hold ended while the failure unwound.
    }
    EXPECT_EQ(gHolds, 0);
}

}  // namespace
