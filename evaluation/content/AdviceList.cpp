#include "evaluation/content/AdviceList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/EvaluationHooks.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/MessageReference.h"
#include "evaluation/content/CachedMessage.h"
#include "evaluation/content/InspectorGroupData.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/OutwardItemSearch.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/ondemand/RelevantMessage.h"
#include "evaluation/readers/AdviceListMaker.h"
#include "formats/url/URL.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileReader.h"
#include "runtime/logs/Log.h"
#include "sites/Site.h"

static_assert(std::is_trivially_copyable_v<MessageLocation>, "the index moves its records with memmove");
static_assert(std::is_trivially_destructible_v<MessageLocation>, "dropping records must not touch the caches");

AdviceList* AdviceList::s_list = nullptr;

namespace {

constexpr uint16_t cActionMergeMarks = 0xF8;

// The section of the index's array that holds element i, and the first
// element after that section (sections double: N, 2N, 4N, ... elements).
uint32_t SectionOf(uint32_t i) {
    return static_cast<uint32_t>(std::bit_width(i / AdviceList::cInlineRecords + 1) - 1);
}
uint32_t SectionEnd(uint32_t section) {
    return static_cast<uint32_t>(((uint64_t{2} << section) - 1) * AdviceList::cInlineRecords);
}
uint32_t SectionBegin(uint32_t section) {
    return static_cast<uint32_t>(((uint64_t{1} << section) - 1) * AdviceList::cInlineRecords);
}

bool Contains(const Range<unsigned long>& outer, const Range<unsigned long>& inner) {
    return inner.begin >= outer.begin && inner.begin < outer.end && inner.end >= outer.begin &&
           inner.end < outer.end;
}

}  // namespace

// Installed at run time, not process-wide: the index of one content
// state, made on first use and deleted by ReleaseAll at shutdown and reset.
AdviceList& AdviceList::TheAdviceList() {
    if (!s_list) s_list = new AdviceList();
    return *s_list;
}

void AdviceList::ReleaseAll() {
    delete s_list;
    s_list = nullptr;
}

AdviceList::~AdviceList() {
    for (uint32_t i = 0; i < m_records.GetLength(); ++i) m_records[i].ReleaseCacheEntries();
    m_records.ReleaseAll();
    EvaluationHooks::The().ClearRelevantActions();
    for (AdviceListReceiver* receiver : m_receivers) {
        receiver->m_registered = false;
        receiver->m_released = true;
    }
    m_receivers.clear();
    ++m_generation;
}

void AdviceList::Register(AdviceListReceiver* receiver) {
    m_receivers.push_back(receiver);
    receiver->m_registered = true;
}

void AdviceList::Unregister(AdviceListReceiver* receiver) {
    for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
        if (*it != receiver) continue;
        m_receivers.erase(it);
        receiver->m_registered = false;
        return;
    }
}

void AdviceList::SetUserRead(unsigned long index, bool value) { Record(index).SetUserRead(value); }
void AdviceList::SetUserNotify(unsigned long index, bool value) { Record(index).SetUserNotify(value); }
void AdviceList::SetInTrash(unsigned long index, bool value, bool log) { Record(index).SetInTrash(value, log); }
void AdviceList::SetAnalysis(unsigned long index, bool value) { Record(index).SetAnalysis(value); }
void AdviceList::SetInDisplay(unsigned long index, bool value) {
    Record(index).SetTransient(MessageLocation::cInDisplay, value);
}

Stringy AdviceList::GetWindowTitle(unsigned long index) const {
    MessageReference message((*this)[index]);
    return message->Subject() ? Stringy(message->Subject()) : Stringy("");
}

bool AdviceList::FilesMissing() const {
    for (const Site* site = Site::list; site; site = site->Next())
        for (const MessageFile* file = MessageFile::First(site); file; file = file->Next())
            if (file->FileMissing() && !file->SideLined()) return true;
    return false;
}

uint32_t AdviceList::StartFile(MessageFile& file) {
    const uint32_t length = GetLength();
    uint32_t first = length;
    // The index keeps every file's first index current (set here, moved by
    // Problematic), so a file whose index points past the end has no
    // records: no search.
    const uint32_t hint = file.FirstIndex();
    if (hint < length && &m_records[hint].File() == &file) {
        first = hint;
        while (first > 0 && &m_records[first - 1].File() == &file) --first;
    } else if (hint < length) {
        for (uint32_t i = 0; i < length; ++i) {
            if (&m_records[i].File() != &file) continue;
            first = i;
            break;
        }
    }
    file.SetFirstIndex(first);
    return first;
}

bool AdviceList::ReadAdviceFile(AdviceListReceiver& receiver) {
    constexpr uint32_t cChunkSize = 1024;
    MessageFile& file = receiver.File();
    OpenFileScope open(file);
    AdviceListMaker maker(receiver);
    maker.Start();
    FileReader reader(file.ReadingPath(), 0);
    byte chunk[cChunkSize];
    for (;;) {
        if (ControlManager::The().GetStopRequest()) {
            maker.ReleaseAll();
            return false;
        }
        Buffer room{Data(chunk, cChunkSize)};
        reader >> room;
        if (room.Used().IsEmpty()) break;
        maker.Receive(room.Used());
    }
    maker.End();
    file.FileInSync();
    return true;
}

void AdviceList::AdviceStart(MessageFile& file, unsigned long index, const Range<unsigned long>& range,
                             unsigned long parentIndex, bool analysis, bool leaf, bool urgent,
                             const InspectionFingerprint& fingerprint, bool multiActionGroup,
                             bool actionContent70, const unsigned long long& id, bool offer,
                             bool suppressReporting, bool includeApplicability) {
    // A file entered without StartFile begins with this record.
    if (file.FirstIndex() == MessageFile::cNotInIndex || file.FirstIndex() > index) file.SetFirstIndex(index);
    MessageLocation& record = m_records.Emplace(file, index - file.FirstIndex(), range, index - parentIndex,
                                                fingerprint, id);
    record.PatchFlags(MessageLocation::BuildFlags(false, false, analysis, false, leaf, false, urgent, false,
                                                  multiActionGroup, false, true, false, offer, actionContent70,
                                                  suppressReporting, false, false, false, includeApplicability,
                                                  false));
    ++m_generation;
}

void AdviceList::AdviceEnd(unsigned long index, unsigned long rangeEnd, const MessageFlags& flags) {
    MessageLocation& record = Record(index);
    record.SetRangeEnd(rangeEnd);
    record.PatchFlags(flags | MessageLocation::cComplete);
    AddRelevantAction(false, record.Has(Notation::cRelevant), record, index, false);
}

void AdviceList::AdviceTransferEnd(bool markAnalysis, bool second, bool third, bool fourth, NotationHolder& holder,
                                   unsigned long index, unsigned long rangeEnd) {
    MessageLocation& record = Record(index);
    record.SetRangeEnd(rangeEnd);
    const bool leader = IsMultiActionGroupLeader(index);
    MessageFlags word = holder.TransferNotation(record.File(), record.Id(), record.IndexInFile(),
                                                record.PersistentData(), leader);
    constexpr MessageFlags cFresh = Notation::cLeaf | MessageLocation::cUrgent | Notation::cMultiActionGroup |
                                    Notation::cOffer | Notation::cSuppressReporting;
    word = (word & ~cFresh) | (record.Flags() & cFresh);
    record.PatchFlags(word | MessageLocation::cComplete);

    uint16_t mark = 0x10;
    if (markAnalysis)
        mark = 0x40;
    else if (second)
        mark = 0x8;
    else if (third)
        mark = 0x80;
    else if (!fourth)
        mark = 0x20;
    uint16_t actionFlags = 0;
    {
        NotationReference notation(record);
        if (!(notation->ActionState().flagWord & mark)) notation.Set()->ActionState().flagWord |= mark;
        actionFlags = notation->ActionState().flagWord;
    }
    if (markAnalysis && !record.Has(Notation::cAnalysis)) record.SetAnalysis(true);
    const bool defer = (actionFlags & cActionMergeMarks) != 0 && (actionFlags & 0x10) == 0 && !leader;
    AddRelevantAction(defer, record.Has(Notation::cRelevant), record, index, false);
}

void AdviceList::RestoreAdvice(MessageFile& file, unsigned long indexInFile, const Range<unsigned long>& range,
                               unsigned long parentOffset, const MessageFlags& flags,
                               const InspectionFingerprint& fingerprint, const unsigned long long& id,
                               bool deferActions, bool clearAnalysedDate) {
    const uint32_t newIndex = GetLength();
    MessageLocation& record = m_records.Emplace(file, indexInFile, range, parentOffset, fingerprint, id);
    record.PatchFlags(flags | MessageLocation::cComplete);
    ++m_generation;
    if (clearAnalysedDate) {
        NotationReference notation(record);
        notation.SetMutable()->SetDateAnalyzed(Instant());
    }
    const bool defer = deferActions && !IsMultiActionGroupLeader(newIndex);
    AddRelevantAction(defer, record.Has(Notation::cRelevant), record, newIndex, false);
}

void AdviceList::AddRelevantAction(bool defer, bool relevant, MessageLocation& item, unsigned long index,
                                   bool becameRelevant) {
    if (!item.Has(MessageLocation::cComplete) || (item.TransientFlags() & MessageLocation::cRelevantActionDeferred))
        return;
    const Site* site = item.GetSite();
    if (!site || !site->IsAnyActionSite()) return;
    const bool leader = IsMultiActionGroupLeader(index);
    if (defer && !leader) {
        if (relevant) item.SetTransient(MessageLocation::cRelevantActionDeferred, true);
        return;
    }
    bool pending = false;
    bool keep = false;
    {
        NotationReference notation(item);
        const NotationActionState& state = notation->ActionState();
        pending = (state.flagWord & 0x1000) == 0;
        if (!relevant && item.Has(Notation::cEverRelevant) && leader)
            keep = state.stopLine != 0 || ((state.flagWord & 0x1) != 0 && state.stateCode == 220);
    }
    if (!relevant && !keep && pending) return;
    const EvaluationHooks& actions = EvaluationHooks::The();
    if (item.Has(Notation::cLeaf)) {
        if (item.Has(Notation::cMultiActionGroup)) {
            const uint32_t leaderIndex = GetMultiActionGroupLeaderIndex(index);
            actions.AddRelevantAction(Record(leaderIndex), leaderIndex, becameRelevant);
            if (becameRelevant) actions.PurgeActivationConstraintOptimization(leaderIndex);
        } else {
            actions.AddRelevantAction(item, index, becameRelevant);
        }
    } else if (leader && !pending) {
        actions.AddRelevantAction(item, index, becameRelevant);
    }
}

namespace {

// The outcome of one evaluation written into the item, each flag only where
// it differs: Relevant (a relevant action deferred no longer waits once it is
// not relevant), BeenTargeted (only ever set), Failed, Expired, Applicable,
// BecameApplicable. Returns whether anything changed; relevanceChanged tells
// whether Relevant did.
bool ApplyOutcome(MessageLocation& item, unsigned long index, bool relevant, bool targeted, bool failed,
                  bool expired, bool applicable, bool becameApplicable, bool& relevanceChanged) {
    bool changed = false;
    relevanceChanged = false;
    if (relevant != item.Has(Notation::cRelevant)) {
        item.SetRelevant(relevant, index, LogMessage::cEvaluated);
        if (!relevant) item.SetTransient(MessageLocation::cRelevantActionDeferred, false);
        relevanceChanged = true;
        changed = true;
    }
    if (targeted && !item.Has(Notation::cBeenTargeted)) {
        item.SetBeenTargeted();
        changed = true;
    }
    struct Step {
        MessageFlags bit;
        bool value;
        void (MessageLocation::*set)(bool);
    };
    const Step steps[] = {{Notation::cFailed, failed, &MessageLocation::SetFailed},
                          {Notation::cExpired, expired, &MessageLocation::SetExpired},
                          {Notation::cApplicable, applicable, &MessageLocation::SetApplicable},
                          {Notation::cBecameApplicable, becameApplicable, &MessageLocation::SetBecameApplicable}};
    for (const Step& step : steps) {
        if (item.Has(step.bit) == step.value) continue;
        (item.*step.set)(step.value);
        changed = true;
    }
    return changed;
}

}  // namespace

void AdviceList::UpdateRelevance(MessageLocation& item, unsigned long index, const GuardResult& result,
                                 bool targeted, bool failed, bool expired, bool applicable, bool becameApplicable,
                                 bool viaGroup) {
    bool relevanceChanged = false;
    if (ApplyOutcome(item, index, result.Relevant(), targeted, failed, expired, applicable, becameApplicable,
                     relevanceChanged))
        m_changed = true;
    // A sub-action whose relevance decides its group's: the group leader is
    // evaluated again now.
    if (viaGroup && item.Has(Notation::cActionContent70) && item.Has(Notation::cMultiActionGroup)) {
        uint32_t leaderIndex = 0;
        bool inGroup = true;
        try {
            leaderIndex = GetMultiActionGroupLeaderIndex(index);
        } catch (const NoGroupLeader&) {
            inGroup = false;
        }
        if (inGroup && leaderIndex != index) {
            RelevantMessage leader(leaderIndex, Record(leaderIndex));
            if (leader.ClearChildApplicability()) ClearAllChildApplicable(leaderIndex);
            UpdateRelevance(Record(leaderIndex), leaderIndex, leader.Result(), leader.Targeted(), leader.Failed(),
                            leader.Expired(), leader.Applicable(), leader.BecameApplicable(), false);
        }
    }
    AddRelevantAction(false, result.Relevant(), item, index, relevanceChanged);
    item.SetFingerprint(result.Fingerprint());
}

namespace {

// The group look-up's memory of its last hit and candidates examined.
OutwardItemSearch gGroupSearch(OutwardItemSearch::Counting::Always);

}  // namespace

bool AdviceList::GetGroupFromId(uint64_t id, const URL& site, InspectorGroupData* out, void (*yield)()) const {
    if (!out) return false;
    // Candidates: complete leaves of action and custom sites.
    auto candidate = [&](uint32_t i) {
        const MessageLocation& item = (*this)[i];
        if (!item.Has(Notation::cLeaf) || !item.Has(MessageLocation::cComplete)) return false;
        const Site* owner = item.File().GetSite();
        return owner && (owner->IsAnyActionSite() || owner->IsCustomSite());
    };
    auto matches = [&](uint32_t i) {
        const MessageLocation& item = (*this)[i];
        return item.Id() == id && item.File().GetSite()->SiteLocator() == site;
    };
    uint32_t found = 0;
    if (!gGroupSearch.Find(GetLength(), m_currentItem, id, candidate, matches, yield, found)) return false;
    out->relevant = (*this)[found].Has(Notation::cRelevant);
    out->id = id;
    return true;
}

uint32_t AdviceList::EvaluateKestleRelevance(ConstData siteURL, ConstData idText) {
    const uint32_t count = GetLength();
    const std::optional<uint64_t> id = ReadStrictDecimal64(idText);
    if (!id || count == 0) return count;
    const Site* site = Site::FindSite(URL(siteURL));
    if (!site) return count;
    for (uint32_t i = 0; i < GetLength(); ++i) {
        MessageLocation& item = Record(i);
        if (item.Id() != *id || item.File().GetSite() != site || !IsLeafOrGroupLeader(item, i)) continue;
        MessageFile& file = item.File();
        try {
            ContentEvaluationTimer timer("Verify Kestle Relevance", item);
            RelevantMessage message(i, item);
            UpdateRelevance(item, i, message.Result(), message.Targeted(), message.Failed(), message.Expired(),
                            message.Applicable(), message.BecameApplicable(), false);
        } catch (const InspectorInterruption&) {
            throw;
        } catch (const DebuggableException&) {
            const std::string line = std::string("AdviceList::EvaluateKestleRelevance Problematic file ") +
                                     file.Location().Name() + " kestle " + std::to_string(*id);
            Log::MakeEntry(line.c_str());
            Problematic(file, false);
        }
        return i;
    }
    return count;
}

void AdviceList::EvaluateKestleRelevance(const Site* site, uint64_t id, bool& relevant, bool& failed,
                                         bool& expired) {
    relevant = failed = expired = false;
    if (!site || id == 0) return;
    for (uint32_t i = 0; i < GetLength(); ++i) {
        MessageLocation& item = Record(i);
        if (item.Id() != id || item.File().GetSite() != site || !item.Has(MessageLocation::cComplete) ||
            !IsLeafOrGroupLeader(item, i))
            continue;
        MessageFile& file = item.File();
        try {
            ContentEvaluationTimer timer("Verify Kestle Relevance", item);
            RelevantMessage message(i, item);
            UpdateRelevance(item, i, message.Result(), message.Targeted(), message.Failed(), message.Expired(),
                            message.Applicable(), message.BecameApplicable(), false);
            relevant = message.Relevant();
            failed = message.Failed();
            expired = message.Expired();
        } catch (const InspectorInterruption&) {
            throw;
        } catch (const DebuggableException&) {
            const std::string line = std::string("AdviceList::EvaluateKestleRelevance by id Problematic file ") +
                                     file.Location().Name() + " kestle " + std::to_string(id);
            Log::MakeEntry(line.c_str());
            Problematic(file, false);
        }
        return;
    }
}

void AdviceList::EasyBackgroundAdvice(MessageFile& /*file*/, unsigned long index, bool relevant,
                                      const InspectionFingerprint& fingerprint, bool multiActionGroup,
                                      bool actionContent70, bool targeted, bool failed, bool expired,
                                      bool applicable, bool becameApplicable) {
    MessageLocation& item = Record(index);
    bool changed = false;
    if (item.Has(Notation::cMultiActionGroup) != multiActionGroup) {
        item.SetMultiActionGroup(multiActionGroup);
        changed = true;
    }
    if (item.Has(Notation::cActionContent70) != actionContent70) {
        item.SetActionContent70(actionContent70);
        changed = true;
    }
    bool relevanceChanged = false;
    if (ApplyOutcome(item, index, relevant, targeted, failed, expired, applicable, becameApplicable,
                     relevanceChanged))
        changed = true;
    if (changed) m_changed = true;
    AddRelevantAction(false, relevant, item, index, relevanceChanged);
    item.SetFingerprint(fingerprint);
}

void AdviceList::InvalidateFingerprints() {
    for (uint32_t i = 0; i < GetLength(); ++i) m_records[i].SetFingerprint(cUnevaluatedFingerprint);
}

void AdviceList::MarkForAnalysis(unsigned long index) {
    if (index >= GetLength()) return;
    MessageLocation& record = Record(index);
    if (!record.Has(Notation::cUserNotify)) record.SetUserNotify(true);
}

void AdviceList::FlushDirty(const Site& site) {
    // Each failing file leaves the index (its notations with it), so this
    // ends after at most one round per file.
    for (;;) {
        try {
            NotationCache::TheNotationCache().FlushDirty(site);
            return;
        } catch (const MessageFileError& error) {
            if (!error.File() || error.File()->FileMissing()) return;
            Problematic(*error.File(), false);
        }
    }
}

void AdviceList::Problematic(MessageFile& file, bool restart) {
    if (file.FileMissing()) return;
    EvaluationHooks::The().MessageFileClosing(file);
    file.SetFileMissing(true);

    const uint32_t length = GetLength();
    const uint32_t first = StartFile(file);
    if (first >= length) return;
    NotationCache::TheNotationCache().ReleaseAll(file);
    MessageCache::TheMessageCache().ReleaseAll(file);

    uint32_t end = first;
    while (end < length && &m_records[end].File() == &file) ++end;
    EvaluationHooks::The().RemoveAdviceIndices(static_cast<int>(first), static_cast<int>(end));
    const std::vector<AdviceListReceiver*> receivers = m_receivers;
    for (AdviceListReceiver* receiver : receivers) receiver->AdjustIndices(first, end, restart);

    for (uint32_t i = first; i < end; ++i) m_records[i].ReleaseCacheEntries();
    ShiftDown(first, end);
    const uint32_t removed = end - first;
    for (const Site* site = Site::list; site; site = site->Next())
        for (MessageFile* other = MessageFile::First(site); other; other = other->Next())
            if (other != &file && other->FirstIndex() >= end && other->FirstIndex() != MessageFile::cNotInIndex)
                other->SetFirstIndex(other->FirstIndex() - removed);
    file.SetFirstIndex(MessageFile::cNotInIndex);
    m_changed = true;
    ++m_generation;
}

void AdviceList::ShiftDown(uint32_t first, uint32_t end) {
    const uint32_t length = GetLength();
    const uint32_t removed = end - first;
    if (removed == 0) return;

    // The cache entries of the records that move learn their new place
    // afterwards; find them first (at most the caches' sizes, a few
    // comparisons each).
    const uint32_t lastSection = SectionOf(length - 1);
    auto indexOf = [&](const MessageLocation* location, uint32_t& index) {
        for (uint32_t section = 0; section <= lastSection; ++section) {
            const uint32_t begin = SectionBegin(section);
            const uint32_t stop = std::min(SectionEnd(section), length);
            const MessageLocation* base = &m_records[begin];
            if (location >= base && location < base + (stop - begin)) {
                index = begin + static_cast<uint32_t>(location - base);
                return true;
            }
        }
        return false;
    };
    std::vector<std::pair<CachedMessage*, uint32_t>> messages;
    for (CachedMessage* message : MessageCache::TheMessageCache().Entries()) {
        uint32_t index = 0;
        if (message->Location() && indexOf(message->Location(), index) && index >= end)
            messages.emplace_back(message, index - removed);
    }
    std::vector<std::pair<CachedNotation*, uint32_t>> notations;
    for (CachedNotation* notation : NotationCache::TheNotationCache().Entries()) {
        uint32_t index = 0;
        if (notation->Location() && indexOf(notation->Location(), index) && index >= end)
            notations.emplace_back(notation, index - removed);
    }

    // One move of the later records, cut where the array's sections end.
    uint32_t to = first, from = end;
    while (from < length) {
        const uint32_t run = std::min({length - from, SectionEnd(SectionOf(from)) - from,
                                       SectionEnd(SectionOf(to)) - to});
        std::memmove(static_cast<void*>(&m_records[to]), static_cast<const void*>(&m_records[from]),
                     static_cast<size_t>(run) * sizeof(MessageLocation));
        to += run;
        from += run;
    }
    m_records.Release(removed);

    for (auto& [message, index] : messages) message->CreatorMoved(&m_records[index]);
    for (auto& [notation, index] : notations) notation->CreatorMoved(&m_records[index]);
}

bool AdviceList::IsMultiActionGroupLeader(unsigned long index) const {
    if (index >= GetLength()) return false;
    const MessageLocation& record = (*this)[index];
    if (!record.Has(Notation::cMultiActionGroup) || record.ParentOffset() == 0 || record.ParentOffset() > index)
        return false;
    return !(*this)[index - record.ParentOffset()].Has(Notation::cMultiActionGroup);
}

uint32_t AdviceList::GetMultiActionGroupLeaderIndex(unsigned long index) const {
    unsigned long i = index;
    for (;;) {
        if (i == 0 || i >= GetLength()) throw NoGroupLeader();
        const MessageLocation& record = (*this)[i];
        if (!record.Has(Notation::cMultiActionGroup) || record.ParentOffset() == 0 || record.ParentOffset() > i)
            throw NoGroupLeader();
        const unsigned long parent = i - record.ParentOffset();
        if (!(*this)[parent].Has(Notation::cMultiActionGroup)) return static_cast<uint32_t>(i);
        i = parent;
    }
}

MessageLocation& AdviceList::GetMultiActionGroupLeader(unsigned long index) {
    return Record(GetMultiActionGroupLeaderIndex(index));
}

bool AdviceList::IsLeafOrGroupLeader(const MessageLocation& item, unsigned long index) const {
    return item.Has(Notation::cLeaf) || IsMultiActionGroupLeader(index);
}

uint32_t AdviceList::NextLeafChild(unsigned long index, unsigned long from) const {
    const Range<unsigned long> parent = (*this)[index].GetRange();
    for (unsigned long i = from; i < GetLength(); ++i) {
        const MessageLocation& child = (*this)[i];
        if (!Contains(parent, child.GetRange())) break;
        if (child.Has(Notation::cLeaf)) return static_cast<uint32_t>(i);
    }
    return GetLength();
}

template <typename Visit>
bool AdviceList::AnyLeafChild(unsigned long index, Visit visit) const {
    for (uint32_t i = NextLeafChild(index, index + 1); i < GetLength(); i = NextLeafChild(index, i + 1))
        if (visit((*this)[i], i)) return true;
    return false;
}

bool AdviceList::ChildApplicabilitySatisfied(unsigned long index) const {
    bool anyIncluded = false;
    const bool satisfied = AnyLeafChild(index, [&](const MessageLocation& child, unsigned long) {
        if (!child.Has(Notation::cIncludeApplicability)) return false;
        anyIncluded = true;
        return child.Has(Notation::cApplicable);
    });
    return satisfied || !anyIncluded;
}

bool AdviceList::ChildApplicabilityBecameSatisfied(unsigned long index) const {
    bool anyIncluded = false;
    const bool satisfied = AnyLeafChild(index, [&](const MessageLocation& child, unsigned long) {
        if (!child.Has(Notation::cIncludeApplicability)) return false;
        anyIncluded = true;
        return child.Has(Notation::cApplicable) && child.Has(Notation::cBecameApplicable);
    });
    return satisfied || !anyIncluded;
}

bool AdviceList::AnyChildFailed(unsigned long index) const {
    return AnyLeafChild(index, [](const MessageLocation& child, unsigned long) {
        return child.Has(Notation::cFailedValid) && child.Has(Notation::cFailed);
    });
}

void AdviceList::ClearAllChildBecameApplicable(unsigned long index) {
    AnyLeafChild(index, [this](const MessageLocation&, unsigned long i) {
        MessageLocation& child = Record(i);
        if (child.Has(Notation::cBecameApplicable)) child.SetBecameApplicable(false);
        return false;
    });
}

void AdviceList::ClearAllChildApplicable(unsigned long index) {
    AnyLeafChild(index, [this](const MessageLocation&, unsigned long i) {
        MessageLocation& child = Record(i);
        if (child.Has(Notation::cBecameApplicable)) child.SetBecameApplicable(false);
        if (child.Has(Notation::cApplicable)) child.SetApplicable(false);
        return false;
    });
}

void AdviceList::ClearAllChildFailedValid(unsigned long index) {
    AnyLeafChild(index, [this](const MessageLocation&, unsigned long i) {
        MessageLocation& child = Record(i);
        if (child.Has(Notation::cFailedValid)) child.SetFailedValid(false);
        return false;
    });
}
