/*
 * Exercises the process-wide content index together with the notation files, message cache, client
 * log and action manager that it drives. A fixture writes small message files into a scratch tree
 * and enters each item through StartFile, AdviceStart, a notation write and AdviceEnd; the tests
 * then change records through the index or their own setters. Each change is checked in several
 * places: the record's flags, the stored notation, the log lines and the list of relevant actions.
 * Because the index and the caches are shared by the process, the fixture releases them after each
 * test, before the message files they refer to.
 */
#include "evaluation/context/TavrelContext.h"
#include "evaluation/content/AdviceList.h"
#include "formats/url/URL.h"
#include "evaluation/content/InspectorGroupData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "agent/hooks/ClientLogHooks.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/MessageReference.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "evaluation/notations/NotationHolder.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/ClientLogHooks.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "evaluation/AgentEvaluationHooks.h"

namespace {

using testsupport::ReadWholeFile;

// Instant counts microseconds, hence the factor of a million on whole seconds. The fixture freezes
// the clock at this value, so nothing here depends on when the tests run.
Instant FixedNow() { return Instant(1704481509LL * 1000000); }

// The action manager's relevant-action list as (index, id) pairs, in order.
using Listed = std::vector<std::pair<uint32_t, uint64_t>>;
// Copies the entries out, so a test compares plain values and a later change to the manager's list
// cannot alter what was captured.
Listed RelevantActions() {
    Listed listed;
    for (const RelevantActionItem& entry : ActionManager::The().GetRelevantActionList())
        listed.emplace_back(entry.Index(), entry.ActionId());
    return listed;
}

// One item of a test content file.
struct Item {
    uint64_t id;
    MessageFlags flags;
    // Index of the parent within the file, or -1.
    int parent = -1;
};

// Records every index adjustment the content index announces.
class RecordingReceiver : public AdviceListReceiver {
public:
    RecordingReceiver() : AdviceListReceiver(AdviceList::TheAdviceList()) {}
    struct Call {
        uint32_t start, end;
        bool restart;
        // The defaulted comparison lets whole vectors of calls be compared with EXPECT_EQ.
        friend bool operator==(const Call&, const Call&) = default;
    };
    void AdjustIndices(uint32_t start, uint32_t end, bool restart) override { calls.push_back({start, end, restart}); }
    std::vector<Call> calls;
};

// A scratch storage tree with a client log, the action manager's state of a
// fresh process, and content files whose items are entered into the index
// as the merge enters them: record, notation, end.
class ContentIndex : public testing::Test {
protected:
    // The index and the caches are reached through static accessors, so whatever stayed in them
    // would be seen by the next test. The files go last, since records and cached entries refer to
    // them until released.
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        MessageCache::TheMessageCache().ReleaseAll();
        m_files.clear();
    }

    AdviceList& Index() { return AdviceList::TheAdviceList(); }

    // A content file of the site with the items (each a message with its
    // subject "Item <id>"), appended to the index with a notation each.
    MessageFile& AddFile(Site& site, const char* name, const std::vector<Item>& items) {
        // The notation file is written below this directory, so it has to exist before the first
        // Write.
        std::filesystem::create_directories(NotationDirectory(site));
        std::string text;
        std::vector<Range<unsigned long>> ranges;
        for (const Item& item : items) {
            // Ranges are byte offsets, half open, and follow each other without a gap. An item
            // with a one-digit id takes 41 bytes, so items 1 and 2 get 0 to 41 and 41 to 82.
            const unsigned long begin = text.size();
            text += "X-Kestle-Id: " + std::to_string(item.id) + "\r\nSubject: Item " + std::to_string(item.id) +
                    "\r\n\r\nbody\r\n";
            ranges.push_back({begin, static_cast<unsigned long>(text.size())});
        }
        // Children lie inside their parents' ranges.
        for (size_t i = items.size(); i-- > 0;)
            if (items[i].parent >= 0) {
                // Going backwards makes a child's end final before it widens its parent, so the
                // widening passes up through several levels. With four 45-byte items nested as 0,
                // 1 in 0, 2 and 3 in 1, item 3 ends at 180, its parent at 181 and the outermost at
                // 182.
                Range<unsigned long>& parent = ranges[static_cast<size_t>(items[i].parent)];
                parent.end = std::max(parent.end, ranges[i].end + 1);
            }
        const std::string path = m_dir / name;
        // The extra line break adds two bytes, which keeps the widened ends inside the file for
        // two levels of nesting: in the example above, 182 is exactly the file size.
        testsupport::WriteWholeFile(path, text + "\r\n");
        m_files.push_back(std::make_unique<MessageFile>(&site, FileLocation(path.c_str())));
        MessageFile& file = *m_files.back();
        // Problematic ignores a file that already counts as missing, so the file has to be marked
        // present before tests can take it out.
        file.SetFileMissing(false);
        AdviceList& index = Index();
        // The parents in Item are positions within the file, while the index wants positions among
        // all records. This first index converts one into the other.
        const uint32_t first = index.StartFile(file);
        for (size_t i = 0; i < items.size(); ++i) {
            const uint32_t at = index.GetLength();
            // An item without a parent is entered as its own parent. Otherwise the parent's place
            // is offset by the file's first record: parent 1 in a file that starts at record 5
            // becomes 6.
            const uint32_t parent = items[i].parent >= 0 ? first + static_cast<uint32_t>(items[i].parent) : at;
            index.AdviceStart(file, at, ranges[i], parent, false, (items[i].flags & Notation::cLeaf) != 0, false,
                              cUnevaluatedFingerprint, (items[i].flags & Notation::cMultiActionGroup) != 0, false,
                              items[i].id, false, false, true);
            MessageLocation& record = index.Record(at);
            // This is a copy, so putting the item's own flags into it changes the notation written
            // below and not the record. The record gets its flags from AdviceEnd.
            PersistentMessageLocationData data = record.PersistentData();
            data.flags = items[i].flags;
            // Notations are addressed by the position within the file, not by the position in the
            // index.
            file.GetNotationFile().Write(Notation(items[i].id, data), record.IndexInFile());
        }
        // The ends come in a second pass, when every record of the file exists, and they use the
        // widened ranges.
        for (size_t i = 0; i < items.size(); ++i)
            index.AdviceEnd(first + i, ranges[i].end, items[i].flags);
        return file;
    }

    static std::string NotationDirectory(const Site& site) {
        return StoragePath::SiteNotationLocation(
                   StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(site.Name().CString())))
            .FullPathName();
    }

    // The client log's entry lines so far, without the date and "At" lines.
    std::vector<std::string> LogEntries() {
        // Entry lines are those indented by three spaces; the indent is cut off and other lines
        // are passed over. Without a log directory nothing has been logged yet, which gives an
        // empty list.
        std::vector<std::string> lines;
        const std::string logs = m_dir / "__ZIVData/__Global/Logs";
        if (!std::filesystem::exists(logs)) return lines;
        for (const auto& entry : std::filesystem::directory_iterator(logs)) {
            std::string text = ReadWholeFile(entry.path().string());
            size_t at = 0;
            while (at < text.size()) {
                size_t end = text.find("\r\n", at);
                // A last line without a line break runs to the end of the text. Stepping two bytes
                // past it then ends the loop.
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(at, end - at);
                if (line.rfind("   ", 0) == 0) lines.push_back(line.substr(3));
                at = end + 2;
            }
        }
        return lines;
    }

    // Returns a copy, because the reference lets go of the notation when the function ends.
    Notation Stored(const MessageLocation& record) {
        NotationReference notation(record);
        return *notation;
    }

    testsupport::TimeZoneOverride m_zone{"UTC0"};
    // Members are constructed in the order they are declared, and the overrides below build their
    // paths from this directory, so it has to come before them.
    testsupport::TempDir m_dir;
    testconfig::ClientFileOverride m_client{m_dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    SimulatedClockOverride m_clock{FixedNow()};
    testsupport::LogOverride m_log;
    // The log names the real items and sites, as agent start-up wires it.
    struct RealClientLogHooks {
        // The override is a member and so is in place before the constructor body installs the
        // real hooks. Installing them first would put them outside its reach.
        HookOverride<ClientLogHooks> saved;
        RealClientLogHooks() { InstallClientLogHooks(); }
    } m_logHooks;
    ActionManagerOverride m_actions;
    // The index announces relevant actions to the real action manager.
    testsupport::AgentEvaluationHooks m_hooks;
    // The third argument sets this site apart: relevant items of it reach the action manager,
    // while those of the content site below do not.
    Site m_actionSite{"Actions", "http://relay.example/actions", true};
    Site m_contentSite{"Content", "http://relay.example/content"};
    // Declared after the sites and therefore destroyed before them, since each file was given a
    // pointer to its site.
    std::vector<std::unique_ptr<MessageFile>> m_files;
};

constexpr MessageFlags cLeaf = Notation::cLeaf;

// ---- building and evaluating ---------------------------------------------------

TEST_F(ContentIndex, NewItemsReadFailedUntilTheirFirstEvaluation) {
    MessageFile& file = AddFile(m_contentSite, "a.zkm", {{1, cLeaf}, {2, cLeaf}});
    ASSERT_EQ(Index().GetLength(), 2u);
    EXPECT_EQ(Index()[1].IndexInFile(), 1u);
    EXPECT_EQ(&Index()[1].File(), &file);
    // Taken before the third record is added, to show that a single AdviceStart raises the
    // generation by exactly one.
    const uint32_t generation = Index().Generation();

    // AdviceStart marks Failed; AdviceEnd settles the flags read from the file.
    Index().AdviceStart(file, 2, {0, 1}, 2, false, true, false, cUnevaluatedFingerprint, false, false, 3, false,
                        false, true);
    EXPECT_TRUE(Index()[2].Has(Notation::cFailed));
    EXPECT_EQ(Index().Generation(), generation + 1);
    // The notation is written with the record's present data, Failed included. The check on the
    // stored flags below therefore proves that UpdateRelevance cleared the bit in the notation
    // too, and not just in the record.
    file.GetNotationFile().Write(Notation(3, Index()[2].PersistentData()), 2);

    // Cleared first, so that the later check can only be satisfied by UpdateRelevance.
    Index().SetChanged(false);
    GuardResult result;
    result.fingerprint = {{7, 7, 7, 7}};
    Index().UpdateRelevance(Index().Record(2), 2, result, false, false, false, false, false, false);
    EXPECT_FALSE(Index()[2].Has(Notation::cFailed));
    EXPECT_FALSE(Stored(Index()[2]).Flags() & Notation::cFailed);
    EXPECT_TRUE(Index().Changed());
    EXPECT_EQ(Index()[2].Fingerprint(), result.fingerprint);

    // Invalidating puts back the same value that a new item starts with, so an item evaluated
    // earlier looks unevaluated again.
    Index().InvalidateFingerprints();
    EXPECT_EQ(Index()[2].Fingerprint(), cUnevaluatedFingerprint);
    EXPECT_EQ(Index().GetWindowTitle(1), Stringy("Item 2"));
}

// Reports the action manager asked for.
int gReportsPending = 0;
// The hook passes no arguments, so the count has to live in a global, which a test sets to zero
// before it counts.
void CountReportPending() { ++gReportsPending; }

TEST_F(ContentIndex, SettersChangeRecordAndNotationTogetherAndOnlyOnAChange) {
    HookOverride<ActionReportHooks> reports;
    reports.Hooks().SetReportPending = &CountReportPending;
    gReportsPending = 0;
    AddFile(m_contentSite, "a.zkm", {{5, cLeaf | Notation::cUserRead}});
    MessageLocation& item = Index().Record(0);
    // Emptying the cache writes out anything still pending, so the file contents read next are a
    // settled starting point.
    NotationCache::TheNotationCache().ReleaseAll();

    // Unchanged: nothing written, nobody told.
    const std::string before = ReadWholeFile(item.File().GetNotationFileLocation().FullPathName());
    // The item was added read and not relevant, so both calls ask for the state it already has.
    item.SetRelevant(false, 0, LogMessage::cEvaluated);
    item.SetUserRead(true);
    // Without this release a mistaken change could still sit in the cache, and comparing the file
    // would prove nothing.
    NotationCache::TheNotationCache().ReleaseAll();
    EXPECT_EQ(ReadWholeFile(item.File().GetNotationFileLocation().FullPathName()), before);
    EXPECT_TRUE(LogEntries().empty());
    EXPECT_EQ(gReportsPending, 0);

    // Becoming relevant does more than set one bit: it also records EverRelevant and takes back
    // the user's read mark, so the item shows as unread again.
    item.SetRelevant(true, 0, LogMessage::cEvaluated);
    EXPECT_TRUE(item.Has(Notation::cRelevant));
    EXPECT_TRUE(item.Has(Notation::cEverRelevant));
    EXPECT_FALSE(item.Has(Notation::cUserRead));
    // The UI link marks a leaf whose relevance changed for the user.
    EXPECT_TRUE(item.Has(Notation::cUserNotify));
    EXPECT_EQ(gReportsPending, 1) << "the action manager heard of the change";
    item.SetRelevant(false, 0, LogMessage::cEvaluated);
    EXPECT_TRUE(item.Has(Notation::cEverRelevant));

    // Written through on release from the cache.
    NotationCache::TheNotationCache().ReleaseAll();
    Notation stored;
    // Reads from the file itself and not through the cache, which shows that the changes really
    // arrived there. Of the three masked bits just EverRelevant is left, and both dates were
    // stamped by the two changes.
    item.File().GetNotationFile().Read(stored, 0);
    EXPECT_EQ(stored.Flags() & (Notation::cRelevant | Notation::cEverRelevant | Notation::cUserRead),
              Notation::cEverRelevant);
    EXPECT_NE(stored.DateTrue(), Instant());
    EXPECT_NE(stored.DateFalse(), Instant());

    // Set-only bits stay set; a table of the plain setters.
    item.SetBeenTargeted();
    item.SetBeenReceived();
    struct Row {
        // A pointer to member lets one loop drive setters that share a signature, each paired with
        // the bit it must change.
        void (MessageLocation::*set)(bool);
        MessageFlags bit;
    };
    const Row rows[] = {{&MessageLocation::SetAnalysis, Notation::cAnalysis},
                        {&MessageLocation::SetExpired, Notation::cExpired},
                        {&MessageLocation::SetOffer, Notation::cOffer},
                        {&MessageLocation::SetApplicable, Notation::cApplicable},
                        {&MessageLocation::SetIncludeApplicability, Notation::cIncludeApplicability}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bit);
        // The new value is the opposite of the current one, so every row makes a real change
        // whatever the earlier steps left behind.
        const bool was = item.Has(row.bit);
        (item.*row.set)(!was);
        EXPECT_EQ(item.Has(row.bit), !was);
        EXPECT_EQ((Stored(item).Flags() & row.bit) != 0, !was);
    }
    // Checked after the table has run, so this also shows that the other setters leave the two
    // set-only bits alone.
    EXPECT_TRUE(Stored(item).Flags() & Notation::cBeenTargeted);
    EXPECT_TRUE(Stored(item).Flags() & Notation::cBeenReceived);
}

// The text logged for a change depends on the direction, on the reason passed and on the
// notation's action flags. Each call below that changes the item adds one line, in order.
TEST_F(ContentIndex, RelevanceLogTexts) {
    AddFile(m_contentSite, "a.zkm", {{7, cLeaf}});
    MessageLocation& item = Index().Record(0);
    item.SetRelevant(true, 0, LogMessage::cEvaluated);
    item.SetRelevant(false, 0, LogMessage::cEvaluated);  // a leaf: shown, so "Fixed"
    {
        // The inner scope ends the reference before the next SetRelevant, which reads the flag
        // word to choose its text.
        NotationReference notation(item);
        notation.Set()->ActionState().flagWord |= 0x8;  // merged as a monitored action
    }
    item.SetRelevant(true, 0, LogMessage::cEvaluated);  // reason 0 with bit 0x8: monitoring
    item.SetRelevant(false, 0, 1);
    item.SetUserRead(true);
    item.SetInTrash(true);
    // The two "Deleted" lines have different causes. The fourth line comes from losing relevance
    // with reason 1 in place of cEvaluated, the last one from moving the item to the trash.
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"Relevant - Item 7 (kestle:7)", "Fixed - Item 7 (kestle:7)",
                                                      "Start monitoring action - Item 7 (kestle:7)",
                                                      "Deleted - Item 7 (kestle:7)", "Read - Item 7 (kestle:7)",
                                                      "Deleted - Item 7 (kestle:7)"}));
}

TEST_F(ContentIndex, GroupLeadersLogNotRelevantAndTheirLeavesGoToTheActionManager) {
    // 0 group leader (parent: the file's outer item), 1 and 2 its leaf members.
    constexpr MessageFlags cGroup = Notation::cMultiActionGroup;
    // Leader 101 sits at index 1 and its members at 2 and 3. Item 100 lacks the group flag, which
    // is why asking for its leader throws.
    AddFile(m_actionSite, "g.zkm", {{100, 0}, {101, cGroup, 0}, {102, cGroup | cLeaf, 1}, {103, cGroup | cLeaf, 1}});
    ASSERT_TRUE(Index().IsMultiActionGroupLeader(1));
    EXPECT_FALSE(Index().IsMultiActionGroupLeader(2));
    EXPECT_EQ(Index().GetMultiActionGroupLeaderIndex(3), 1u);
    EXPECT_THROW(Index().GetMultiActionGroupLeaderIndex(0), NoGroupLeader);

    GuardResult relevant;
    relevant.relevant = true;
    Index().UpdateRelevance(Index().Record(3), 3, relevant, false, false, false, false, false, false);
    // The member hands its leader, not itself.
    EXPECT_EQ(RelevantActions(), (Listed{{1, 101}}));
    EXPECT_TRUE(Index()[1].TransientFlags() & MessageLocation::cInRelevantActionList);
    EXPECT_FALSE(Index()[3].TransientFlags() & MessageLocation::cInRelevantActionList);

    Index().Record(1).SetRelevant(true, 1, LogMessage::cEvaluated);
    Index().Record(1).SetRelevant(false, 1, LogMessage::cEvaluated);
    // The first of the three lines comes from the member's own change through UpdateRelevance. The
    // other two belong to the leader's direct changes.
    const std::vector<std::string> log = LogEntries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "Relevant - Item 101 (kestle:101)");
    EXPECT_EQ(log[2], "Not Relevant - Item 101 (kestle:101)");  // a leader is not shown

    // Applicability over the leaf children, both counted.
    Index().Record(2).SetIncludeApplicability(true);
    Index().Record(3).SetIncludeApplicability(true);
    EXPECT_FALSE(Index().ChildApplicabilitySatisfied(1));
    Index().Record(2).SetApplicable(true);
    EXPECT_TRUE(Index().ChildApplicabilitySatisfied(1));
    EXPECT_FALSE(Index().ChildApplicabilityBecameSatisfied(1));
    // Becoming applicable is a bit of its own: being applicable satisfies the first question but
    // not this one.
    Index().Record(2).SetBecameApplicable(true);
    EXPECT_TRUE(Index().ChildApplicabilityBecameSatisfied(1));
    Index().ClearAllChildApplicable(1);
    EXPECT_FALSE(Index()[2].Has(Notation::cApplicable | Notation::cBecameApplicable));
    EXPECT_FALSE(Index().ChildApplicabilitySatisfied(1));
    // Once neither member is counted there is nothing left to satisfy, and the answer turns true
    // although no member is applicable.
    Index().Record(3).SetIncludeApplicability(false);
    Index().Record(2).SetIncludeApplicability(false);
    EXPECT_TRUE(Index().ChildApplicabilitySatisfied(1));  // no child counts: satisfied

    EXPECT_FALSE(Index().AnyChildFailed(1));
    Index().Record(2).SetFailed(true);
    // The parent's answer depends on this second bit: clearing just the valid marks of the
    // children makes AnyChildFailed false again.
    Index().Record(2).SetFailedValid(true);
    EXPECT_TRUE(Index().AnyChildFailed(1));
    Index().ClearAllChildFailedValid(1);
    EXPECT_FALSE(Index().AnyChildFailed(1));
}

// The same update that lists an action elsewhere makes this record relevant but leaves the action
// manager's list empty.
TEST_F(ContentIndex, ItemsOfContentSitesNeverReachTheActionManager) {
    AddFile(m_contentSite, "a.zkm", {{1, cLeaf}});
    GuardResult relevant;
    relevant.relevant = true;
    Index().UpdateRelevance(Index().Record(0), 0, relevant, false, false, false, false, false, false);
    EXPECT_TRUE(RelevantActions().empty());
    EXPECT_TRUE(Index()[0].Has(Notation::cRelevant));
}

// ---- taking a file out -----------------------------------------------------------

TEST_F(ContentIndex, ProblematicOnAMiddleFileShiftsTheLaterRecords) {
    // The records lie at 0 and 1 for a, 2 to 4 for b, and 5 and 6 for c. Taking b out has to move
    // 5 to 2 and 6 to 3, with everything that refers to them.
    MessageFile& a = AddFile(m_actionSite, "a.zkm", {{1, cLeaf}, {2, cLeaf}});
    MessageFile& b = AddFile(m_actionSite, "b.zkm", {{10, cLeaf}, {11, cLeaf}, {12, cLeaf}});
    MessageFile& c = AddFile(m_actionSite, "c.zkm", {{20, cLeaf}, {21, cLeaf}});
    RecordingReceiver first, second;  // registered with the index
    // Relevant action 21 is listed at handle 6; cache entries of later records follow them.
    GuardResult relevant;
    relevant.relevant = true;
    Index().UpdateRelevance(Index().Record(6), 6, relevant, false, false, false, false, false, false);
    { MessageReference header(Index()[5]); }
    // Held across the removal, so the notation of record 6 is in use while its record moves.
    NotationReference held(Index()[6]);
    const uint32_t generation = Index().Generation();
    Index().SetChanged(false);

    Index().Problematic(b, true);
    EXPECT_TRUE(b.FileMissing());
    ASSERT_EQ(Index().GetLength(), 4u);
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < Index().GetLength(); ++i) ids.push_back(Index()[i].Id());
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 20, 21}));
    EXPECT_EQ(&Index()[2].File(), &c);
    EXPECT_EQ(c.FirstIndex(), 2u);
    EXPECT_EQ(&Index()[0].File(), &a);
    // One announcement covers the whole removed block. The end is exclusive: 2 and 5 stand for the
    // records 2, 3 and 4.
    EXPECT_EQ(first.calls, (std::vector<RecordingReceiver::Call>{{2, 5, true}}));
    EXPECT_EQ(second.calls, first.calls);
    EXPECT_TRUE(Index().Changed());
    EXPECT_EQ(Index().Generation(), generation + 1);
    // The action listed at 6 now stands at 3. If its index had not followed the record, the
    // manager would point past the end of the four remaining records.
    EXPECT_EQ(RelevantActions(), (Listed{{3, 21}}));
    // The moved records still own their cache entries.
    ASSERT_NE(Index()[2].GetMessage(), nullptr);
    // The cached message was loaded when its record was at 5. Its way back to the record must lead
    // to the new place, or it would name a slot that now holds nothing or another item.
    EXPECT_EQ(Index()[2].GetMessage()->Location(), &Index()[2]);
    EXPECT_EQ(held->Id(), 21u);
    EXPECT_EQ(Index()[3].GetNotation()->Location(), &Index()[3]);
    EXPECT_EQ(Index().GetWindowTitle(3), Stringy("Item 21"));

    // Already missing: nothing happens.
    Index().Problematic(b, false);
    EXPECT_EQ(Index().GetLength(), 4u);
    EXPECT_EQ(first.calls.size(), 1u);
    // After this only the second receiver hears of the next removal, so its count goes to two
    // while the first stays at one.
    Index().Unregister(&first);
    Index().Problematic(a, false);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 2u);
}

// A receiver still alive when the index is released (a reader abandoned
// by a client reset) is left released and unregisters nothing later.
TEST_F(ContentIndex, AReceiverMayOutliveTheIndex) {
    // One receiver goes away while the index is alive and one after its release, which covers both
    // orders of destruction.
    auto early = std::make_unique<RecordingReceiver>();
    auto late = std::make_unique<RecordingReceiver>();
    early.reset();
    AdviceList::ReleaseAll();
    EXPECT_TRUE(late->Released());
    late.reset();
    // Asking for the index after its release gives an empty one that can be used again.
    EXPECT_EQ(Index().GetLength(), 0u);
}

int gYields = 0;
void CountYield() { ++gYields; }

// The engine asks for complete action and custom-site leaves by id and site
// URL; content-site items are never candidates; the search yields once every
// 12 candidates it examines.
TEST_F(ContentIndex, TheEngineFindsActionItemsByIdAndSite) {
    AddFile(m_contentSite, "c.zkm", {{7, cLeaf}});
    std::vector<Item> items;
    for (uint64_t id = 1; id <= 30; ++id) items.push_back({id, cLeaf});
    AddFile(m_actionSite, "a.zkm", items);
    GuardResult relevant;
    relevant.relevant = true;
    const uint32_t index8 = 1 + 7;  // after the content site's one item
    ASSERT_EQ(Index()[index8].Id(), 8u);
    Index().UpdateRelevance(Index().Record(index8), index8, relevant, false, false, false, false, false, false);

    const URL actions(ConstData("http://relay.example/actions"));
    const URL content(ConstData("http://relay.example/content"));
    InspectorGroupData out;
    // Item 8 exists and matches, as the next call shows. Without a place for the result the answer
    // is still false.
    EXPECT_FALSE(Index().GetGroupFromId(8, actions, nullptr, nullptr));
    ASSERT_TRUE(Index().GetGroupFromId(8, actions, &out, nullptr));
    EXPECT_EQ(out.id, 8u);
    EXPECT_TRUE(out.relevant);
    // Id 7 exists in both sites, and the site URL decides which one is meant. The same id asked
    // for under the content site's URL finds nothing.
    ASSERT_TRUE(Index().GetGroupFromId(7, actions, &out, nullptr));
    EXPECT_EQ(out.id, 7u);
    EXPECT_FALSE(out.relevant);
    EXPECT_FALSE(Index().GetGroupFromId(7, content, &out, nullptr));

    gYields = 0;
    Index().SetCurrentItemIndex(15);
    EXPECT_FALSE(Index().GetGroupFromId(99, actions, &out, &CountYield));  // 30 candidates examined
    // Thirty candidates make two full dozens with six over. Whether a third yield falls due
    // depends on how far the count had come in earlier searches, because it carries on from one
    // call to the next.
    EXPECT_GE(gYields, 2);
    EXPECT_LE(gYields, 3);
    gYields = 0;
    for (int i = 0; i < 12; ++i) Index().GetGroupFromId(99, actions, &out, &CountYield);
    // Twelve searches of 30 candidates are 360, which is 30 full dozens wherever the count
    // started. If it began anew for each search there would be just two yields per call, 24 in
    // all.
    EXPECT_EQ(gYields, 30);  // 360 candidates

    // The engine's callback asks within the site of the item being evaluated.
    const InspectorCallbacks callbacks = TavrelContext::MakeCallbacks();
    // The callback takes no site, so the current item has to be set first. Index 11 is an item of
    // the action site, which makes id 8 findable.
    Index().SetCurrentItemIndex(index8 + 3);
    const InspectorGroupData* found = callbacks.CtxGetGroupFromId(8);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 8u);
    EXPECT_TRUE(found->relevant);
    EXPECT_EQ(callbacks.CtxGetGroupFromId(99), nullptr);
    Index().SetCurrentItemIndex(0);  // the content site's item
    EXPECT_EQ(callbacks.CtxGetGroupFromId(8), nullptr);
}

TEST_F(ContentIndex, ShiftsAcrossArraySectionsKeepOrder) {
    // Enough records to fill several sections of the index's array.
    std::vector<Item> many;
    for (uint64_t id = 0; id < 300; ++id) many.push_back({1000 + id, cLeaf});
    // Three records in front of the 300 make every later one move by three, so the shift crosses
    // each section boundary. Record 250, whose header was loaded beforehand, ends up at 247 and
    // keeps id 1247.
    MessageFile& front = AddFile(m_contentSite, "front.zkm", {{1, cLeaf}, {2, cLeaf}, {3, cLeaf}});
    AddFile(m_contentSite, "many.zkm", many);
    { MessageReference header(Index()[250]); }
    Index().Problematic(front, false);
    ASSERT_EQ(Index().GetLength(), 300u);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(Index()[i].Id(), 1000 + i) << i;
    ASSERT_NE(Index()[247].GetMessage(), nullptr);
    EXPECT_EQ(Index()[247].GetMessage()->Location(), &Index()[247]);
    EXPECT_EQ(Index().GetWindowTitle(247), Stringy("Item 1247"));
}

TEST_F(ContentIndex, MissingFilesAreReportedUnlessSideLined) {
    MessageFile& file = AddFile(m_contentSite, "a.zkm", {{1, cLeaf}});
    EXPECT_FALSE(Index().FilesMissing());
    file.SetFileMissing(true);
    EXPECT_TRUE(Index().FilesMissing());
    // Side-lining does not make the file present; it only keeps the file out of the answer.
    file.SetSideLined(true);
    EXPECT_FALSE(Index().FilesMissing());
}

// ---- restoring and reading ----------------------------------------------------------

TEST_F(ContentIndex, RestoredActionsWaitWhenTheirMergeMarksSaySo) {
    std::filesystem::create_directories(NotationDirectory(m_actionSite));
    const std::string path = m_dir / "r.zkm";
    // Each message is 14 bytes long, ten for the subject line's text and four for the two line
    // breaks. That gives the ranges 0 to 14 and 14 to 28 used below.
    testsupport::WriteWholeFile(path, "Subject: a\r\n\r\nSubject: b\r\n\r\n");
    m_files.push_back(std::make_unique<MessageFile>(&m_actionSite, FileLocation(path.c_str())));
    MessageFile& file = *m_files.back();
    Notation kept(41, {cLeaf | Notation::cRelevant, 0, 14, 0});
    kept.SetDateAnalyzed(Instant(7000000));
    file.GetNotationFile().Write(kept, 0);
    file.GetNotationFile().Write(Notation(42, {cLeaf | Notation::cRelevant, 14, 28, 0}), 1);

    // Both items are relevant and differ in the last two arguments. The first is listed at once
    // and loses its stored analysis date, while the second is held back and marked as deferred.
    Index().RestoreAdvice(file, 0, {0, 14}, 0, cLeaf | Notation::cRelevant, cUnevaluatedFingerprint, 41, false, true);
    Index().RestoreAdvice(file, 1, {14, 28}, 0, cLeaf | Notation::cRelevant, cUnevaluatedFingerprint, 42, true, false);
    EXPECT_EQ(RelevantActions(), (Listed{{0, 41}}));
    EXPECT_TRUE(Index()[1].TransientFlags() & MessageLocation::cRelevantActionDeferred);
    EXPECT_EQ(Stored(Index()[0]).DateAnalyzed(), Instant());
    EXPECT_TRUE(Index()[1].Has(MessageLocation::cComplete));
    // Deferred once, the item is not handed over again until it stops being relevant.
    Index().AddRelevantAction(false, true, Index().Record(1), 1, false);
    EXPECT_EQ(RelevantActions().size(), 1u);
}

TEST_F(ContentIndex, TheMergeSplitsAnItemsPartsAtItsOwnBoundary) {
    // Item 1's description quotes a part: lines that begin with "--" but are
    // no delimiter of the item. Only item 2 has an action part.
    const std::string description =
        "--R\r\nContent-Type: text/plain\r\n\r\nA part looks like this:\r\n--example\r\n"
        "Content-Type: application/x-Tavrel-ItClient-Action\r\n\r\nquoted\r\n--example--\r\n";
    const std::string shell = "--R\r\nContent-Type: application/x-Kestle-Windows-Shell\r\n\r\necho\r\n";
    const std::string action = "--R\r\nContent-Type: application/x-Tavrel-ItClient-Action\r\n\r\nrun\r\n";
    // Wraps the parts in an item of the outer boundary A with the inner boundary R, so only lines
    // starting with "--R" separate its parts.
    const auto item = [](int id, const std::string& parts) {
        return "--A\r\nX-Kestle-Id: " + std::to_string(id) +
               "\r\nContent-Type: multipart/related; boundary=R\r\n\r\n" + parts + "--R--\r\n";
    };
    const std::string path = m_dir / "m.zkm";
    testsupport::WriteWholeFile(path, "Content-Type: multipart/digest; boundary=A\r\n\r\n" + item(1, description + shell) +
                                          item(2, description + action) + "--A--\r\n");
    std::filesystem::create_directories(NotationDirectory(m_contentSite));
    m_files.push_back(std::make_unique<MessageFile>(&m_contentSite, FileLocation(path.c_str())));
    MessageFile& file = *m_files.back();
    file.SetFileMissing(false);
    {
        NotationHolder holder(file);
        MergeAdvisoryReceiver receiver(holder, Index(), file);
        ASSERT_TRUE(Index().ReadAdviceFile(receiver));
    }
    // The digest itself is record 0 and the two items follow. The parts inside the items get no
    // records of their own.
    ASSERT_EQ(Index().GetLength(), 3u);
    // The merge marks: 0x10 an action part was seen, 0x20 none was.
    EXPECT_EQ(Stored(Index()[1]).ActionState().flagWord & 0x30, 0x20);
    EXPECT_EQ(Stored(Index()[2]).ActionState().flagWord & 0x30, 0x10);
}

// The file is first read whole, then again under a stop request in a child process. The child
// exits with 3 if the read gave up, the file can be closed and the index is empty, and with 4
// otherwise. It leaves through _Exit, which runs no destructors, so the fixture's files stay in
// place for the parent.
TEST_F(ContentIndex, AStopRequestAbandonsTheReadingOfAFile) {
    const std::string path = m_dir / "s.zkm";
    std::string content = "Content-Type: multipart/digest; boundary=A\r\n\r\n";
    for (int i = 1; i <= 200; ++i)
        content += "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(i) + "\r\n\r\nbody\r\n";
    content += "--A--\r\n";
    testsupport::WriteWholeFile(path, content);
    std::filesystem::create_directories(NotationDirectory(m_contentSite));
    m_files.push_back(std::make_unique<MessageFile>(&m_contentSite, FileLocation(path.c_str())));
    MessageFile& file = *m_files.back();
    file.SetFileMissing(false);
    {
        NotationHolder holder(file);
        MergeAdvisoryReceiver receiver(holder, Index(), file);
        EXPECT_TRUE(Index().ReadAdviceFile(receiver));
    }
    // One record for the digest and 200 for its items.
    EXPECT_EQ(Index().GetLength(), 201u);
    EXPECT_FALSE(file.FileChanged());
    EXPECT_TRUE(file.CanClose());  // closed again (idle)

    // The stop request cannot be taken back: asked in a child process.
    EXPECT_EXIT(
        {
            AdviceList::ReleaseAll();
            ControlManager::The().SetStopRequest(1);
            NotationHolder holder(file);
            MergeAdvisoryReceiver receiver(holder, AdviceList::TheAdviceList(), file);
            const bool read = AdviceList::TheAdviceList().ReadAdviceFile(receiver);
            std::_Exit(!read && file.CanClose() && AdviceList::TheAdviceList().GetLength() == 0 ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
