// Notation: the persistent state of one content item (flags and place in its
// content file, id, four dates, report sequence and the action-state block),
// and its stored 104-byte big-endian record, NotationBuffer, with the import
// of the four older record layouts. A plain value; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/time/Instant.h"

// A record whose range start is not below its range end.
ZIV_EXCEPTION_CLASS(InvalidNotation, DebuggableException);
// An imported record that fails validation.
ZIV_EXCEPTION_CLASS(NotationBufferError, DebuggableException);

using MessageFlags = uint32_t;

// The item's flags and place in its content file, as in the index record.
struct PersistentMessageLocationData {
    MessageFlags flags = 0;
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    uint32_t parentOffset = 0;
    friend bool operator==(const PersistentMessageLocationData&, const PersistentMessageLocationData&) = default;
};

// The action-state block of an item (record bytes 48-103): what the action
// code keeps of an action across runs of the agent. A new notation starts
// with the flag word 0x0001 and every other field 0. The flag bits and state
// codes are the action code's (actions/items/ActionStateFlags.h,
// ActionStateCode.h).
struct NotationActionState {
    uint16_t flagWord = 0x0001;
    uint8_t stateCode = 0;
    // The notification program's error code, kept with state code 225.
    uint8_t uiErrorCode = 0;
    uint16_t tryCount = 0;
    uint16_t runCount = 0;
    // The running action's script line; a group leader's current sub-action
    // (1-based).
    uint16_t currentLine = 0;
    Instant tryStart;
    // The script line at which the last try stopped; a group leader's is not
    // 0 while a run of the group is under way.
    uint16_t stopLine = 0;
    Instant lastStateChange;
    // 0 while no temporal distribution window runs.
    Instant distributionStart;
    // The run-at time chosen through the notification program.
    Instant runAt;
    friend bool operator==(const NotationActionState&, const NotationActionState&) = default;
};

constexpr uint32_t cNotationBufferSize = 104;
using NotationBuffer = std::array<byte, cNotationBufferSize>;

class Notation {
public:
    // Which stored layout a block of records has: 0 to 3 the older ones,
    // anything else the current one.
    enum NotationBufferType : uint32_t {
        cType0 = 0,
        cType1 = 1,
        cType2 = 2,
        cType3 = 3,
        cCurrent = 4,
    };

    static constexpr MessageFlags cUserRead = 0x1, cInTrash = 0x2, cAnalysis = 0x4, cRelevant = 0x8, cLeaf = 0x10,
                                  cUserNotify = 0x40, cEverRelevant = 0x100, cMultiActionGroup = 0x200,
                                  cExpired = 0x400, cFailed = 0x800, cBeenTargeted = 0x1000, cOffer = 0x2000,
                                  cActionContent70 = 0x4000, cSuppressReporting = 0x8000, cApplicable = 0x10000,
                                  cBecameApplicable = 0x20000, cFailedValid = 0x40000,
                                  cIncludeApplicability = 0x80000, cBeenReceived = 0x100000;

    // Id 0, location data zero, date changed now, other dates 0.
    Notation();
    Notation(const unsigned long long& id, const PersistentMessageLocationData& data);

    void Pack(NotationBuffer& buffer) const;
    // InvalidNotation (nothing changed) when range start >= range end.
    void Unpack(const NotationBuffer& buffer);
    // Takes flags, dates, report sequence and action state; keeps the id,
    // range and parent offset.
    void Transfer(const NotationBuffer& buffer);

    uint64_t Id() const { return m_id; }
    const PersistentMessageLocationData& Location() const { return m_location; }
    MessageFlags Flags() const { return m_location.flags; }
    Instant DateTrue() const { return m_dateTrue; }
    Instant DateFalse() const { return m_dateFalse; }
    Instant DateChanged() const { return m_dateChanged; }
    Instant DateAnalyzed() const { return m_dateAnalyzed; }
    uint32_t ReportSequence() const { return m_reportSequence; }
    const NotationActionState& ActionState() const { return m_action; }
    NotationActionState& ActionState() { return m_action; }

    void SetUserRead(bool value) { SetFlag(cUserRead, value); }
    void SetInTrash(bool value);
    void SetAnalysis(bool value) { SetFlag(cAnalysis, value); }
    void SetRelevant(bool value);
    void SetLeaf(bool value) { SetFlag(cLeaf, value); }
    void SetUserNotify(bool value) { SetFlag(cUserNotify, value); }
    void SetMultiActionGroup(bool value) { SetFlag(cMultiActionGroup, value); }
    void SetExpired(bool value) { SetFlag(cExpired, value); }
    void SetFailed(bool value) { SetFlag(cFailed, value); }
    void SetBeenTargeted() { SetFlag(cBeenTargeted, true); }
    void SetOffer(bool value) { SetFlag(cOffer, value); }
    void SetActionContent70(bool value) { SetFlag(cActionContent70, value); }
    void SetSuppressReporting(bool value) { SetFlag(cSuppressReporting, value); }
    void SetApplicable(bool value) { SetFlag(cApplicable, value); }
    void SetBecameApplicable(bool value) { SetFlag(cBecameApplicable, value); }
    void SetFailedValid(bool value) { SetFlag(cFailedValid, value); }
    void SetIncludeApplicability(bool value) { SetFlag(cIncludeApplicability, value); }
    void SetBeenReceived() { SetFlag(cBeenReceived, true); }

    void SetDateTrue(const Instant& date) { m_dateTrue = date; }
    void SetDateFalse(const Instant& date) { m_dateFalse = date; }
    void SetDateChanged(const Instant& date) { m_dateChanged = date; }
    void SetDateAnalyzed(const Instant& date) { m_dateAnalyzed = date; }
    void SetReportSequence(unsigned long sequence) { m_reportSequence = static_cast<uint32_t>(sequence); }

    // The bytes one stored record of the layout takes: 80, 96 or 104.
    static uint32_t StoredRecordSize(NotationBufferType type);
    // One stored record of an older layout (or the current one) in the
    // current layout; record.Length() is StoredRecordSize(type).
    static NotationBuffer ConvertRecord(ConstData record, NotationBufferType type);

private:
    void SetFlag(MessageFlags flag, bool value) {
        m_location.flags = value ? (m_location.flags | flag) : (m_location.flags & ~flag);
    }

    uint64_t m_id = 0;
    Instant m_dateTrue;
    Instant m_dateFalse;
    Instant m_dateChanged;
    Instant m_dateAnalyzed;
    uint32_t m_reportSequence = 0;
    NotationActionState m_action;
    PersistentMessageLocationData m_location;
};

// Validates the record at index of an imported block of limit records: a
// parent offset reaching before the block's first record (greater than the
// record's own index) or a range start above the range end throws
// NotationBufferError. Equal start and end pass; Unpack alone rejects them.
void ValidateNotationBuffer(const NotationBuffer& buffer, uint32_t index, uint32_t limit);
