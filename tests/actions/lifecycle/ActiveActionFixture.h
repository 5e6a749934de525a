// The set-up the running-action tests share: site "S" with its folders in a
// temporary storage root, a content file merged into the content index (a
// group leader 1 with the sub-actions 2 and 4, a leaf action 5 outside the
// group), the built engine for the action-script conditions, the client
// settings, and a fixed clock for the notation's time stamps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/lifecycle/ActiveAction.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "formats/url/URL.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace activeaction {

constexpr int64_t cSecond = 1000000;
// The fixed clock: a moment the tests recognise in the notation.
constexpr Instant cNow(1700000000 * cSecond);
inline Instant FixedNow() { return cNow; }

// The process's clock in these tests; the fixture installs it at FixedNow.
inline SimulatedClock gActionClock;
inline const SimulatedClock& ActionClockAtFixedNow() {
    gActionClock.SetNow(FixedNow());
    return gActionClock;
}

// An action item whose action part is runnable: an action script of site
// "S" from the origin item 5.
inline std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; boundary=R\r\n"
           "X-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\n"
           "Site-Context: http://relay.example/s\r\nKestle-Context: 5\r\n"
           "Content-Type: application/x-Kestle-Windows-Shell\r\n\r\n// nothing to do\r\n--R--\r\n";
}

inline const std::string cContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
    "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
    "X-Action-Component-Type: Group Header\r\n\r\n"
    "--G\r\n" + Action(2) +
    "--G\r\n" + Action(4) +
    "--G--\r\n"
    "--TOP\r\n" + Action(5) +
    "--TOP--\r\n";

class ActiveActionFixture : public ::testing::Test {
protected:
    // Site "S" of a content site, or (actionSite) of the master action site.
    explicit ActiveActionFixture(bool actionSite = false)
        : m_site("S", URL(ConstData("http://relay.example/s")), SiteType(actionSite, 0, nullptr, nullptr), "") {}

    void SetUp() override {
        testsupport::LoadBuiltEngine();
        AdviceListReceiver::context = &m_context;
        testsupport::WriteWholeFile(m_dir / "g.zkm", cContent);
        m_file = std::make_unique<MessageFile>(&m_site, FileLocation((m_dir / "g.zkm").c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() != 0) m_at[Index()[i].Id()] = i;
        ASSERT_EQ(m_at.size(), 4u);
        ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(1)));
        m_startDirectory = std::filesystem::current_path().string();
    }
    void TearDown() override {
        AdviceListReceiver::context = nullptr;
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
        std::filesystem::current_path(m_startDirectory);
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }
    NotationActionState Block(uint64_t id) {
        NotationReference notation(Item(id));
        return notation->ActionState();
    }
    // The notation record as it is stored.
    NotationBuffer Packed(uint64_t id) {
        NotationReference notation(Item(id));
        NotationBuffer buffer{};
        notation->Pack(buffer);
        return buffer;
    }
    void SetBlock(uint64_t id, const NotationActionState& block) {
        NotationReference notation(Item(id));
        notation.SetMutable()->ActionState() = block;
    }

    // A running action of item 5 with the script.
    std::unique_ptr<ActiveAction> NewAction(const std::string& script, MIMEType type,
                                            ActionShellParser::CommandType postKind = ActionShellParser::NoCommand) {
        m_script = script;
        return std::make_unique<ActiveAction>(77, At(5), ConstData(m_script), type, &m_site, 5,
                                              new ActionParameterTable, m_configuration, postKind, false, 0, false,
                                              m_downloads);
    }
    // DoWork until the action finished or a step leaves it waiting; the
    // number of steps.
    int StepUntilFinishedOrWaiting(ActiveAction& action, int limit = 50) {
        TimeInterval budget = TimeInterval::Seconds(1);
        int steps = 0;
        while (!action.Finished() && steps < limit) {
            action.DoWork(budget);
            ++steps;
            if (action.GetState() == ActiveAction::Waiting) break;
        }
        return steps;
    }

    std::string SiteFolder() const { return m_site.SiteDirectory().FullPathName(); }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    testsupport::EngineTestContext m_context;
    ClockOverride m_clock{ActionClockAtFixedNow()};
    Site m_site;
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;
    DownloadConfiguration m_configuration;
    DownloadList m_downloads;
    std::string m_script;
    std::string m_startDirectory;
};

}  // namespace activeaction
