// MessageLocation: one record of the content index (AdviceList): the content
// file that holds the item, its ordinal within that file, its MessageFlags,
// its byte range in the file, the offset back to its parent record, its
// 64-bit id ("x-kestle-id"), the fingerprint of its last guard evaluation,
// transient flags that are never stored, and its entries in the message and
// notation caches (null when not cached). Every change of a persistent flag
// goes through a setter here, which keeps the record, the item's notation,
// the UI link and the client log in step; a setter whose value is unchanged
// writes nothing and calls nobody.
//
// A plain value the index shifts with memmove: the index releases a record's
// cache entries when it drops the record (ReleaseCacheEntries). Records live
// in the index and belong to the main thread.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "sites/Notation.h"
#include "foundation/bytes/Range.h"
#include "runtime/logs/Log.h"

class CachedMessage;
class CachedNotation;
class MessageFile;
class Site;

class MessageLocation {
public:
    // Transient flags. cInRelevantActionList is the action manager's: set
    // while the item is in its relevant-action list.
    static constexpr uint32_t cInDisplay = 0x1, cInRelevantActionList = 0x2, cRelevantActionDeferred = 0x10;
    // MessageFlags bits of the record only (never set in a notation by the
    // builder's callers): Complete and Urgent.
    static constexpr MessageFlags cComplete = 0x20, cUrgent = 0x80;

    // Flags 0, no cache entries.
    MessageLocation(MessageFile& file, const unsigned long& indexInFile, const Range<unsigned long>& range,
                    unsigned long parentOffset, const InspectionFingerprint& fingerprint,
                    const unsigned long long& id);

    // The flag word from its twenty named bits (UserNotify has none).
    static MessageFlags BuildFlags(bool userRead, bool inTrash, bool analysis, bool relevant, bool leaf,
                                   bool complete, bool urgent, bool everRelevant, bool multiActionGroup,
                                   bool expired, bool failed, bool beenTargeted, bool offer, bool actionContent70,
                                   bool suppressReporting, bool applicable, bool becameApplicable,
                                   bool failedValid, bool includeApplicability, bool beenReceived);

    // Copies every field of from into to and tells the cache entries that
    // their record moved.
    static void Transfer(MessageLocation* from, MessageLocation* to);
    // Deletes the record's cache entries (a changed notation written first;
    // a failed write is logged and dropped). Entries still referenced are
    // detached: they stay readable until their last reference goes.
    void ReleaseCacheEntries();

    MessageFile& File() const { return *m_file; }
    // The content file's site (null for a file without one).
    Site* GetSite() const;
    uint32_t IndexInFile() const { return m_indexInFile; }
    MessageFlags Flags() const { return m_flags; }
    bool Has(MessageFlags bits) const { return (m_flags & bits) != 0; }
    const Range<unsigned long>& GetRange() const { return m_range; }
    void SetRangeEnd(unsigned long end) { m_range.end = end; }
    uint32_t ParentOffset() const { return m_parentOffset; }
    uint64_t Id() const { return m_id; }
    const InspectionFingerprint& Fingerprint() const { return m_fingerprint; }
    void SetFingerprint(const InspectionFingerprint& fingerprint) { m_fingerprint = fingerprint; }
    uint32_t TransientFlags() const { return m_transient; }
    void SetTransient(uint32_t bits, bool value) { m_transient = value ? (m_transient | bits) : (m_transient & ~bits); }
    // Flags, range start, range end and parent offset: what the notation stores.
    PersistentMessageLocationData PersistentData() const;

    // Replaces the flag word without touching the notation.
    void PatchFlags(MessageFlags flags) { m_flags = flags; }

    bool IsCached() const { return m_message != nullptr || m_notation != nullptr; }
    CachedMessage* GetMessage() const { return m_message; }
    CachedNotation* GetNotation() const { return m_notation; }
    void SetMessage(CachedMessage* message) { m_message = message; }
    void SetNotation(CachedNotation* notation) { m_notation = notation; }

    // Flag setters (record and notation in step, side calls on a change).
    void SetUserRead(bool value);
    // The notation's false date is stamped (now when trashed, 0 when restored).
    void SetInTrash(bool value, bool log = true);
    void SetAnalysis(bool value);
    void SetUserNotify(bool value);
    // index: this record's position in the index.
    void SetRelevant(bool value, unsigned long index, RelevanceLogReason reason);
    void SetMultiActionGroup(bool value);
    void SetExpired(bool value);
    void SetFailed(bool value);
    void SetFailedValid(bool value);
    void SetOffer(bool value);
    void SetIncludeApplicability(bool value);
    void SetActionContent70(bool value);
    void SetApplicable(bool value);
    void SetBecameApplicable(bool value);
    void SetSuppressReporting(bool value);
    // Set only: once set these stay set.
    void SetBeenReceived();
    void SetBeenTargeted();
    // The notation's analysed date, without a date-changed stamp.
    void SetDateAnalyzed(const Instant& instant);

private:
    // The shared rule of the plain setters: returns true when the value changed.
    bool SetBit(MessageFlags bit, bool value, void (Notation::*setter)(bool));

    MessageFile* m_file;
    uint32_t m_indexInFile;
    MessageFlags m_flags = 0;
    Range<unsigned long> m_range;
    uint32_t m_parentOffset;
    uint64_t m_id;
    InspectionFingerprint m_fingerprint;
    uint32_t m_transient = 0;
    CachedMessage* m_message = nullptr;
    CachedNotation* m_notation = nullptr;
};
