// TestConstraint: why a relevant action is held back, as the state
// evaluators recorded it when they stopped it: the state code as its kind
// (0: nothing holds it back), the action id and, per kind, the site, the
// false relevance clause, the user requirement, the distribution time, the
// download status or the group's skipped sub-actions. The scan of the
// relevant-action list asks StillConstrained on every pass, which re-tests
// only that one reason instead of evaluating the action again.
//
// A plain value kept in a RelevantActionItem, which owns it and the group
// activation it holds. Main thread only (sites, the download manager and the
// engine are the main thread's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actions/lifecycle/GroupActivationConstraint.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

class Notation;

class TestConstraint {
public:
    // The user requirements a kind-4 constraint keeps as its site text.
    static constexpr const char* cRequireUser = "RequireUser";
    static constexpr const char* cRequireNoUser = "RequireNoUser";

    // Empty: kind 0.
    TestConstraint() = default;
    TestConstraint(TestConstraint&&) noexcept = default;
    TestConstraint& operator=(TestConstraint&&) noexcept = default;
    TestConstraint(const TestConstraint&) = delete;
    TestConstraint& operator=(const TestConstraint&) = delete;

    // Empties it: kind 0, action id 0, origin 0, both texts empty, every
    // flag clear and the group activation released. (The until time and the
    // stored status are only read for their kinds and stay.)
    void Purge();

    // The fillers of the evaluators; each purges first, then sets the kind
    // and the action id. Only allocation throws (std::bad_alloc).
    void Fill(uint32_t kind, uint64_t actionId);
    void Fill(uint32_t kind, uint64_t actionId, const std::string& siteURL);
    // With the download status seen: a later status is compared with it.
    void FillWithStatus(uint32_t kind, uint64_t actionId, const std::string& siteURL, uint32_t storedStatus);
    // With the false clause, evaluated again by the re-test.
    void FillWithClause(uint32_t kind, uint64_t actionId, const std::string& siteURL, const std::string& clause);
    // The group evaluator's form: the clause alone counts, whatever the
    // kind.
    void FillWithSuppressedClause(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                  const std::string& clause);
    // An old-form "activate-when" failure: as above, evaluated for the
    // origin item whose decimal id is originIdText (0 when it is no decimal
    // number).
    void FillWithSuppressedClause(uint32_t kind, uint64_t actionId, const std::string& siteURL,
                                  const std::string& clause, ConstData originIdText);

    // What the evaluators add after a filler for their kinds.
    // Kind 4: the requirement goes in as the site text.
    void SetUserRequirement(bool remoteAllowed, bool displayOnly) {
        m_remoteAllowed = remoteAllowed;
        m_displayOnly = displayOnly;
    }
    // Kind 208.
    void SetDistribution(Instant until, bool relayMirror) {
        m_untilTime = until;
        m_relayMirror = relayMirror;
    }
    // Kind 1: ownership passes to the constraint.
    void SetGroupActivation(std::unique_ptr<GroupActivationConstraint> group) { m_groupActivation = std::move(group); }

    // True while the action must still wait; when it answers false it has
    // purged the constraint. notation is the listed item's, index its
    // position in the content index. A clause is evaluated in a new
    // evaluation context for its site at index (a sub-action's at index
    // plus its offset) with OriginKestleID set to its origin, both restored
    // afterwards; an evaluation error of the engine counts as false; the
    // engine's interruptions pass, the constraint then unchanged. Throws
    // what the download relay query and the download manager's status
    // reading throw (file errors, std::bad_alloc).
    bool StillConstrained(const Notation& notation, uint32_t index);

    uint32_t Kind() const { return m_kind; }
    uint64_t ActionId() const { return m_actionId; }
    uint64_t OriginItemId() const { return m_originItemId; }
    const std::string& SiteURL() const { return m_siteURL; }
    const std::string& Clause() const { return m_clause; }
    bool RemoteAllowed() const { return m_remoteAllowed; }
    bool HasClause() const { return m_hasClause; }
    bool CompareStatus() const { return m_compareStatus; }
    bool RelayMirror() const { return m_relayMirror; }
    bool DisplayOnly() const { return m_displayOnly; }
    bool Suppressed() const { return m_suppressed; }
    uint32_t StoredStatus() const { return m_storedStatus; }
    Instant UntilTime() const { return m_untilTime; }
    const GroupActivationConstraint* GroupActivation() const { return m_groupActivation.get(); }

private:
    // The tests per kind; true: wait.
    bool GroupActivationWaits(uint32_t index) const;
    bool UserRequirementWaits() const;
    bool SiteNotSubscribedWaits() const;
    bool ActionLockWaits() const;
    bool DistributionWaits() const;
    bool DownloadStatusWaits() const;
    bool ClauseWaits(uint32_t index) const;

    std::string m_siteURL;
    uint64_t m_originItemId = 0;
    std::string m_clause;
    uint32_t m_kind = 0;
    bool m_remoteAllowed = false;
    uint64_t m_actionId = 0;
    Instant m_untilTime;
    bool m_hasClause = false;
    bool m_compareStatus = false;
    bool m_relayMirror = false;
    bool m_displayOnly = false;
    bool m_suppressed = false;
    uint32_t m_storedStatus = 0;
    std::unique_ptr<GroupActivationConstraint> m_groupActivation;
};
