// AdviceList: the process-wide in-memory index of every content item of
// every subscribed site, one MessageLocation record per item. A record's
// position is the item handle the rest of the agent keeps. The records of
// one content file are contiguous and in file order, and an item's children
// follow it. Records never move in memory except when Problematic takes a
// file out, which shifts the later records down in one move. The index
// tells its registered receivers (AdviceListReceiver) which handles went.
// Main thread only; engine callbacks reach it from inside evaluations on
// the same thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/guards/GuardResult.h"
#include "evaluation/content/MessageLocation.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/Stringy.h"

class AdviceListReceiver;
class MessageFile;
class NotationHolder;
class Site;
class URL;
struct InspectorGroupData;

// A group walk found no multi-action group leader.
ZIV_EXCEPTION_CLASS(NoGroupLeader, DebuggableException);

class AdviceList {
public:
    static constexpr uint32_t cNoItem = 0xFFFFFFFFu;
    // Records held inside the object (the array's first section).
    static constexpr uint32_t cInlineRecords = 20;

    // The index, created on first use; ReleaseAll destroys it.
    static AdviceList& TheAdviceList();
    static void ReleaseAll();

    // Destroys every record (writing changed notations), empties the
    // action manager's relevant-action list and the receiver list.
    ~AdviceList();
    AdviceList(const AdviceList&) = delete;
    AdviceList& operator=(const AdviceList&) = delete;

    const MessageLocation& operator[](unsigned long i) const { return m_records[static_cast<uint32_t>(i)]; }
    MessageLocation& Record(unsigned long i) { return m_records[static_cast<uint32_t>(i)]; }
    uint32_t GetLength() const { return m_records.GetLength(); }

    void Register(AdviceListReceiver* receiver);
    void Unregister(AdviceListReceiver* receiver);
    const std::vector<AdviceListReceiver*>& Receivers() const { return m_receivers; }

    void SetUserRead(unsigned long index, bool value);
    void SetUserNotify(unsigned long index, bool value);
    // log false: the trash change writes no log line.
    void SetInTrash(unsigned long index, bool value, bool log = true);
    void SetAnalysis(unsigned long index, bool value);
    // Transient: the item is shown.
    void SetInDisplay(unsigned long index, bool value);
    // The title of the item's parsed header, "" when it has none.
    Stringy GetWindowTitle(unsigned long index) const;
    // Some content file of some site is missing.
    bool FilesMissing() const;

    // The position of the file's first record (the record count when it
    // has none), also stored as the file's first index.
    uint32_t StartFile(MessageFile& file);

    // Streams the receiver's content file through an AdviceListMaker in
    // 1024-byte chunks; false (the records read so far kept, the file
    // closed) when a stop was requested before a chunk; true after the
    // file's length and time were recorded (FileInSync). What the file
    // layer, the MIME readers and the receiver throw passes out, the file
    // closed.
    bool ReadAdviceFile(AdviceListReceiver& receiver);

    // Building the index.
    void AdviceStart(MessageFile& file, unsigned long index, const Range<unsigned long>& range,
                     unsigned long parentIndex, bool analysis, bool leaf, bool urgent,
                     const InspectionFingerprint& fingerprint, bool multiActionGroup, bool actionContent70,
                     const unsigned long long& id, bool offer, bool suppressReporting, bool includeApplicability);
    void AdviceEnd(unsigned long index, unsigned long rangeEnd, const MessageFlags& flags);
    void AdviceTransferEnd(bool markAnalysis, bool second, bool third, bool fourth, NotationHolder& holder,
                           unsigned long index, unsigned long rangeEnd);
    void RestoreAdvice(MessageFile& file, unsigned long indexInFile, const Range<unsigned long>& range,
                       unsigned long parentOffset, const MessageFlags& flags,
                       const InspectionFingerprint& fingerprint, const unsigned long long& id, bool deferActions,
                       bool clearAnalysedDate);

    // Evaluation results.
    void UpdateRelevance(MessageLocation& item, unsigned long index, const GuardResult& result, bool targeted,
                         bool failed, bool expired, bool applicable, bool becameApplicable, bool viaGroup);
    void EasyBackgroundAdvice(MessageFile& file, unsigned long index, bool relevant,
                              const InspectionFingerprint& fingerprint, bool multiActionGroup,
                              bool actionContent70, bool targeted, bool failed, bool expired, bool applicable,
                              bool becameApplicable);
    // Evaluates one item now (the first leaf or group leader of the site
    // with that id) and applies the outcome; returns its index, or the
    // record count when the URL, the id or the item is not found. A failed
    // evaluation takes the item's file out of the index (Problematic).
    uint32_t EvaluateKestleRelevance(ConstData siteURL, ConstData idText);
    // The same for a complete item of the site; relevant, failed and expired
    // receive the outcome (all false when nothing was evaluated).
    void EvaluateKestleRelevance(const Site* site, uint64_t id, bool& relevant, bool& failed, bool& expired);
    // The engine's look-up of a complete leaf of an action or custom site by
    // id and site URL: out receives its id and relevance. The search tries
    // the last hit first, then runs back from the current item and on from
    // it; yield (when given) is called once every 12 items examined, the
    // count running on across calls. False when nothing matches or out is
    // null.
    bool GetGroupFromId(uint64_t id, const URL& site, InspectorGroupData* out, void (*yield)()) const;
    // Every record's fingerprint becomes {0, 1, 1, 1}.
    void InvalidateFingerprints();
    void MarkForAnalysis(unsigned long index);
    // Writes the site's cached, changed notations; a file whose notations
    // cannot be written is made problematic (the write is tried again when
    // the file is read into the index again).
    void FlushDirty(const Site& site);
    // Takes a content file's records out of the index (see the class text).
    void Problematic(MessageFile& file, bool restart);

    // Hands a relevant action item to the action manager (the rule of the
    // relevant-action handling).
    void AddRelevantAction(bool defer, bool relevant, MessageLocation& item, unsigned long index,
                           bool becameRelevant);

    // Groups.
    bool IsMultiActionGroupLeader(unsigned long index) const;
    MessageLocation& GetMultiActionGroupLeader(unsigned long index);
    uint32_t GetMultiActionGroupLeaderIndex(unsigned long index) const;
    bool IsLeafOrGroupLeader(const MessageLocation& item, unsigned long index) const;
    // The first leaf record at from or after it among the records that
    // follow index inside its byte range (its descendants); the record count
    // when the descendants end first. index must be a record.
    uint32_t NextLeafChild(unsigned long index, unsigned long from) const;
    bool ChildApplicabilityBecameSatisfied(unsigned long index) const;
    bool ChildApplicabilitySatisfied(unsigned long index) const;
    bool AnyChildFailed(unsigned long index) const;
    void ClearAllChildBecameApplicable(unsigned long index);
    void ClearAllChildApplicable(unsigned long index);
    void ClearAllChildFailedValid(unsigned long index);

    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    uint32_t CurrentItemIndex() const { return m_currentItem; }
    void SetCurrentItemIndex(uint32_t index) { m_currentItem = index; }
    uint32_t Generation() const { return m_generation; }
    bool EvaluationContext() const { return m_evaluationContext; }
    void SetEvaluationContext(bool value) { m_evaluationContext = value; }

private:
    AdviceList() = default;

    // Visits the leaf children of index.
    template <typename Visit>
    bool AnyLeafChild(unsigned long index, Visit visit) const;
    // Moves the records [end, length) down to first and drops the rest.
    void ShiftDown(uint32_t first, uint32_t end);

    ExtensibleArray<MessageLocation, cInlineRecords> m_records;
    bool m_changed = false;
    uint32_t m_currentItem = cNoItem;
    uint32_t m_generation = 0;
    bool m_evaluationContext = false;
    std::vector<AdviceListReceiver*> m_receivers;

    static AdviceList* s_list;
};
