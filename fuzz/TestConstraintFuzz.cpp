// The relevant-action list and the constraint re-test over arbitrary input:
// the bytes are a program of steps (announce an item, purge, remove a run of
// index positions, fill an entry's constraint and re-test it against a
// notation record read from the input, walk the scan cursor removing
// entries, look entries up). After every step the list must be ordered by
// (id, index) with each pair once, both cursors must be on a listed entry or
// at the end, and a released constraint must be empty. The content index is
// empty, so every lookup meets positions outside it. No engine is loaded:
// clauses only name sites nobody subscribed, which release without an
// evaluation; the one subscribed site serves the site, lock and download
// tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/GroupActivationConstraint.h"
#include "actions/lifecycle/RelevantActionList.h"
#include "actions/lifecycle/TestConstraint.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "fuzz/RelevantListCheck.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

constexpr const char* cSubscribed = "http://relay.example/fuzz/subscribed";
constexpr const char* cGone = "http://relay.example/fuzz/gone";
// The kinds the re-test tells apart, and a few it does not.
constexpr uint32_t cKinds[] = {0, 1, 2, 4, 9, 200, 202, 203, 206, 208, 209, 211, 212, 217, 0xFFFFFFFFu};
constexpr const char* cRequirements[] = {"", "RequireUser", "RequireNoUser", "requireuser"};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
        return value;
    }
    uint64_t U64() { return (static_cast<uint64_t>(U32()) << 32) | U32(); }
    // Mostly small values, so that ids and positions meet; now and then any.
    uint64_t Id() {
        const uint8_t pick = Byte();
        return pick == 0xFF ? U64() : pick % 8;
    }
    uint32_t Index() {
        const uint8_t pick = Byte();
        return pick == 0xFF ? U32() : pick % 16;
    }
    std::string Text() { return std::string(Byte() % 2 ? cGone : ""); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

RelevantActionList& List() { return ActionManager::The().GetRelevantActionList(); }

void Check() { CheckRelevantActionList(); }

// The entry n steps from the start (wrapping); end() for an empty list.
RelevantActionList::iterator Nth(uint8_t n) {
    RelevantActionList& list = List();
    if (list.empty()) return list.end();
    auto entry = list.begin();
    for (size_t i = n % list.size(); i > 0; --i) ++entry;
    return entry;
}

void FillConstraint(Reader& in, TestConstraint& constraint, uint64_t actionId) {
    const uint32_t kind = cKinds[in.Byte() % (sizeof cKinds / sizeof cKinds[0])];
    const uint8_t form = in.Byte();
    const std::string clause = "exists file \"/fuzz\"";
    // A clause never names the subscribed site: without an engine it must
    // be released unevaluated.
    switch (form % 6) {
    case 0:
        constraint.Fill(kind, actionId, in.Byte() % 2 ? cSubscribed : cGone);
        break;
    case 1:
        constraint.FillWithStatus(kind, actionId, in.Byte() % 2 ? cSubscribed : cGone, in.Byte() % 8);
        break;
    case 2:
        constraint.FillWithClause(kind, actionId, in.Text(), clause);
        break;
    case 3:
        constraint.FillWithSuppressedClause(kind, actionId, in.Text(), clause);
        break;
    case 4: {
        std::string origin;
        for (uint8_t n = in.Byte() % 24; n > 0; --n) origin += static_cast<char>(in.Byte());
        constraint.FillWithSuppressedClause(kind, actionId, in.Text(), clause, ConstData(origin));
        break;
    }
    default:
        constraint.Fill(kind, actionId, cRequirements[in.Byte() % 4]);
        break;
    }
    const uint8_t flags = in.Byte();
    constraint.SetUserRequirement(flags & 1, flags & 2);
    if (flags & 4) constraint.SetDistribution(Instant(static_cast<int64_t>(in.U64() >> 1)), flags & 8);
    if (flags & 16) {
        auto group = std::make_unique<GroupActivationConstraint>();
        for (uint8_t n = in.Byte() % 13; n > 0; --n)
            group->AddSubAction(in.Id(), in.U32(), in.Text(), std::string(1, static_cast<char>('a' + in.Byte() % 12)));
        constraint.SetGroupActivation(std::move(group));
    }
}

// A notation record from the input: its action-state block is what the
// restart tests read.
Notation ReadNotation(Reader& in) {
    NotationBuffer buffer{};
    for (byte& b : buffer) b = static_cast<byte>(in.Byte());
    Notation notation;
    notation.Transfer(buffer);
    return notation;
}

void Retest(Reader& in) {
    const auto entry = Nth(in.Byte());
    if (entry == List().end()) return;
    FillConstraint(in, entry->m_constraint, entry->ActionId());
    const Notation notation = ReadNotation(in);
    const bool wait = entry->m_constraint.StillConstrained(notation, entry->Index());
    if (!wait && (entry->m_constraint.Kind() != 0 || entry->m_constraint.HasClause() ||
                  entry->m_constraint.GroupActivation() != nullptr))
        std::abort();
}

// The scan's side: take the entry under the cursor, move on, and remove it
// when the input says so.
void ScanStep(Reader& in) {
    RelevantActionList& list = List();
    if (list.ScanCursor() == list.end()) {
        list.ScanCursor() = list.begin();
        return;
    }
    const auto entry = list.ScanCursor();
    ++list.ScanCursor();
    if (in.Byte() % 2) ActionManager::The().RemoveRelevantAction(entry, in.Byte() % 2);
}

void Lookup(Reader& in) {
    ActionManager& manager = ActionManager::The();
    const uint64_t id = in.Id();
    try {
        manager.FindRelevantActionInSet(id);
    } catch (const RelevantActionNotFound&) {
    }
    try {
        manager.FindRelevantActionInSet(in.Index(), id);
    } catch (const RelevantActionNotFound&) {
    }
    uint32_t index = 0;
    try {
        manager.FindActionItemById(id, in.Byte() % 2, index);
        std::abort();  // the content index is empty
    } catch (const NoSuchAction&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MessageFile* file = new MessageFile(nullptr, FileLocation("/nonexistent/fuzz.zkm"));
    static Site* subscribed = new Site(Stringy("FuzzSite"), Stringy(cSubscribed));
    (void)subscribed;
    ActionManagerOverride manager;
    ActionManager& actions = ActionManager::The();
    // Items that were announced, by reference; deque: they never move.
    std::deque<MessageLocation> items;
    Reader in(data, size);
    for (int step = 0; step < 256 && in.More(); ++step) {
        switch (in.Byte() % 8) {
        case 0:
        case 1: {
            const uint64_t id = in.Id();
            const uint32_t index = in.Index();
            items.emplace_back(*file, 0, Range<unsigned long>{0, 1}, 0, cUnevaluatedFingerprint, id);
            actions.AddRelevantAction(items.back(), index, in.Byte() % 2);
            if (!(items.back().TransientFlags() & MessageLocation::cInRelevantActionList)) std::abort();
            break;
        }
        case 2:
            actions.PurgeActivationConstraintOptimization(in.Index());
            break;
        case 3: {
            const uint32_t first = in.Index();
            actions.RemoveAdviceIndices(first, in.Byte() % 2 ? in.U32() : first + in.Byte() % 4);
            break;
        }
        case 4:
            Retest(in);
            break;
        case 5:
            ScanStep(in);
            break;
        case 6:
            // A report preparation keeps the place; a high-priority scan
            // starts over.
            if (in.Byte() % 2) {
                List().SavedCursor() = List().ScanCursor();
                List().ScanCursor() = Nth(in.Byte());
            } else {
                actions.SetScanForHighPriorityActions();
            }
            break;
        default:
            Lookup(in);
            break;
        }
        Check();
    }
    if (in.Byte() % 2) List().ScanCursor() = List().SavedCursor();
    Check();
    return 0;
}
