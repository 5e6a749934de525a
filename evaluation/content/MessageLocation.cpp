#include "evaluation/content/MessageLocation.h"

#include "evaluation/EvaluationHooks.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/CachedMessage.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/logs/EMsg.h"

MessageLocation::MessageLocation(MessageFile& file, const unsigned long& indexInFile,
                                 const Range<unsigned long>& range, unsigned long parentOffset,
                                 const InspectionFingerprint& fingerprint, const unsigned long long& id)
    : m_file(&file),
      m_indexInFile(static_cast<uint32_t>(indexInFile)),
      m_range(range),
      m_parentOffset(static_cast<uint32_t>(parentOffset)),
      m_id(id),
      m_fingerprint(fingerprint) {}

MessageFlags MessageLocation::BuildFlags(bool userRead, bool inTrash, bool analysis, bool relevant, bool leaf,
                                         bool complete, bool urgent, bool everRelevant, bool multiActionGroup,
                                         bool expired, bool failed, bool beenTargeted, bool offer,
                                         bool actionContent70, bool suppressReporting, bool applicable,
                                         bool becameApplicable, bool failedValid, bool includeApplicability,
                                         bool beenReceived) {
    MessageFlags flags = 0;
    auto bit = [&flags](bool on, MessageFlags value) {
        if (on) flags |= value;
    };
    bit(userRead, Notation::cUserRead);
    bit(inTrash, Notation::cInTrash);
    bit(analysis, Notation::cAnalysis);
    bit(relevant, Notation::cRelevant);
    bit(leaf, Notation::cLeaf);
    bit(complete, cComplete);
    bit(urgent, cUrgent);
    bit(everRelevant, Notation::cEverRelevant);
    bit(multiActionGroup, Notation::cMultiActionGroup);
    bit(expired, Notation::cExpired);
    bit(failed, Notation::cFailed);
    bit(beenTargeted, Notation::cBeenTargeted);
    bit(offer, Notation::cOffer);
    bit(actionContent70, Notation::cActionContent70);
    bit(suppressReporting, Notation::cSuppressReporting);
    bit(applicable, Notation::cApplicable);
    bit(becameApplicable, Notation::cBecameApplicable);
    bit(failedValid, Notation::cFailedValid);
    bit(includeApplicability, Notation::cIncludeApplicability);
    bit(beenReceived, Notation::cBeenReceived);
    return flags;
}

void MessageLocation::Transfer(MessageLocation* from, MessageLocation* to) {
    *to = *from;
    if (to->m_message) to->m_message->CreatorMoved(to);
    if (to->m_notation) to->m_notation->CreatorMoved(to);
}

void MessageLocation::ReleaseCacheEntries() {
    if (CachedMessage* message = m_message) {
        m_message = nullptr;
        if (message->ReferenceCount() == 0) {
            message->CreatorMoved(nullptr);
            MessageCache::TheMessageCache().DeleteCachedMessage(message);
        } else {
            message->CreatorMoved(nullptr);
        }
    }
    if (CachedNotation* notation = m_notation) {
        try {
            notation->Flush();
        } catch (const MessageFileError&) {
            try {
                EMsg::DebugMessage("MessageLocation: a changed notation of a dropped item could not be written");
            } catch (const std::exception&) {
                // Nobody to tell.
            }
        }
        m_notation = nullptr;
        notation->CreatorMoved(nullptr);
        if (notation->ReferenceCount() == 0) NotationCache::TheNotationCache().DeleteCachedNotation(notation);
    }
}

Site* MessageLocation::GetSite() const { return m_file ? m_file->GetSite() : nullptr; }

PersistentMessageLocationData MessageLocation::PersistentData() const {
    return {m_flags, static_cast<uint32_t>(m_range.begin), static_cast<uint32_t>(m_range.end), m_parentOffset};
}

bool MessageLocation::SetBit(MessageFlags bit, bool value, void (Notation::*setter)(bool)) {
    bool changed = false;
    {
        NotationReference notation(*this);
        if (((notation->Flags() & bit) != 0) != value) {
            (notation.Set()->*setter)(value);
            changed = true;
        }
    }
    m_flags = value ? (m_flags | bit) : (m_flags & ~bit);
    return changed;
}

void MessageLocation::SetUserRead(bool value) {
    if (!SetBit(Notation::cUserRead, value, &Notation::SetUserRead)) return;
    EvaluationHooks::The().LocationChanged(*this);
    LogMessage::LocationUserRead(*this, value);
}

void MessageLocation::SetInTrash(bool value, bool log) {
    if (!SetBit(Notation::cInTrash, value, &Notation::SetInTrash)) return;
    EvaluationHooks::The().LocationDelete(*this, value, log);
    LogMessage::LocationDelete(*this, value);
}

void MessageLocation::SetAnalysis(bool value) { SetBit(Notation::cAnalysis, value, &Notation::SetAnalysis); }
void MessageLocation::SetUserNotify(bool value) { SetBit(Notation::cUserNotify, value, &Notation::SetUserNotify); }
void MessageLocation::SetMultiActionGroup(bool value) {
    SetBit(Notation::cMultiActionGroup, value, &Notation::SetMultiActionGroup);
}
void MessageLocation::SetExpired(bool value) { SetBit(Notation::cExpired, value, &Notation::SetExpired); }
void MessageLocation::SetFailed(bool value) { SetBit(Notation::cFailed, value, &Notation::SetFailed); }
void MessageLocation::SetFailedValid(bool value) { SetBit(Notation::cFailedValid, value, &Notation::SetFailedValid); }
void MessageLocation::SetOffer(bool value) { SetBit(Notation::cOffer, value, &Notation::SetOffer); }
void MessageLocation::SetIncludeApplicability(bool value) {
    SetBit(Notation::cIncludeApplicability, value, &Notation::SetIncludeApplicability);
}
void MessageLocation::SetActionContent70(bool value) {
    SetBit(Notation::cActionContent70, value, &Notation::SetActionContent70);
}
void MessageLocation::SetApplicable(bool value) { SetBit(Notation::cApplicable, value, &Notation::SetApplicable); }
void MessageLocation::SetBecameApplicable(bool value) {
    SetBit(Notation::cBecameApplicable, value, &Notation::SetBecameApplicable);
}
void MessageLocation::SetSuppressReporting(bool value) {
    SetBit(Notation::cSuppressReporting, value, &Notation::SetSuppressReporting);
}

void MessageLocation::SetBeenReceived() {
    {
        NotationReference notation(*this);
        if (!(notation->Flags() & Notation::cBeenReceived)) notation.Set()->SetBeenReceived();
    }
    m_flags |= Notation::cBeenReceived;
}

void MessageLocation::SetBeenTargeted() {
    {
        NotationReference notation(*this);
        if (!(notation->Flags() & Notation::cBeenTargeted)) notation.Set()->SetBeenTargeted();
    }
    m_flags |= Notation::cBeenTargeted;
}

void MessageLocation::SetDateAnalyzed(const Instant& instant) {
    NotationReference notation(*this);
    notation.SetMutable()->SetDateAnalyzed(instant);
}

void MessageLocation::SetRelevant(bool value, unsigned long index, RelevanceLogReason reason) {
    bool changed = false;
    uint16_t actionFlags = 0;
    {
        NotationReference notation(*this);
        if (((notation->Flags() & Notation::cRelevant) != 0) != value) {
            notation.Set()->SetRelevant(value);
            changed = true;
        }
        actionFlags = notation->ActionState().flagWord;
    }
    if (value)
        m_flags = (m_flags | Notation::cRelevant | Notation::cEverRelevant) & ~Notation::cUserRead;
    else
        m_flags &= ~Notation::cRelevant;
    if (!changed) return;
    AdviceList& list = AdviceList::TheAdviceList();
    const bool leader = index < list.GetLength() && &list[index] == this && list.IsMultiActionGroupLeader(index);
    if (!Has(Notation::cLeaf) && !leader) return;
    EvaluationHooks::The().LocationRelevant(*this, value);
    bool show = !leader;
    if (actionFlags & 0xF8) show = (actionFlags & 0x20) != 0 && !leader;
    const RelevanceLogReason logged =
        (reason == LogMessage::cEvaluated && (actionFlags & 0x8)) ? LogMessage::cMonitored : reason;
    LogMessage::LocationRelevant(*this, value, show, logged);
}
