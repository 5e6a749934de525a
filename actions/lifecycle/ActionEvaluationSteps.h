// ActionEvaluationSteps: the steps of deciding whether one action item may
// start now that a single action (ActionStateEvaluator) and a sub-action of
// a multi-action group (GroupStateEvaluator) have in common: the item's
// relevance evaluated afresh, keeping the record's state code aside, reading
// the action part's header fields, the group constraints, the restart
// marks, the script type, the "action-ui-1" flags, the temporal
// distribution delay and the download job. A step that holds the action
// back records its state code in the ActionData (m_stateCode, m_stateSet 1)
// and, when the evaluation was given a TestConstraint, why.
//
// Every "no" also takes the action off the manager's download pending list,
// except after the steps that wait for something the pending list times
// (Hold rather than SetCode); Conclude applies that rule and the one for
// exceptions. The evaluators derive from this class, one object per
// evaluation of one item, on their stack; it holds the action run state (its
// pending list, relay question and non-timer trigger), the item, its record
// and the optional constraint, none of them owned. The randomness of the
// delay comes through SiteServiceHooks::RandomNumber, the server's apparent date
// through EvaluationHooks. Main thread only, like the content index, the
// notations and the engine.
#pragma once

#include <cstdint>
#include <string>

#include "actions/items/ActionStateCode.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "formats/mime/MIMEType.h"

class ActionData;
class ActionGroupHeaderSet;
class ActionRunState;
class GuardReceiver;
class MessageLocation;
class TestConstraint;

class ActionEvaluationSteps {
public:
    // The first group constraint that is false, as TestGroupConstraints
    // found it: its code (NoState when every test held) and, for the user
    // test, what the console form saw.
    struct ConstraintOutcome {
        ActionStateCode code = ActionStateCode::NoState;
        // The false clause ("false" where a test says so); the requirement
        // value for the console user test.
        std::string clause;
        // The console form of the user test failed: clause is the
        // requirement, with "action-ui-remote-consoles" and whether
        // "action-ui-1" is present.
        bool consoleUser = false;
        bool remoteAllowed = false;
        bool displayOnly = false;
    };

    // The group constraints in their order: activation (code 1), time range
    // and day of week (2), start time (3), user (4: the console form with
    // consoleUserTest, else the relevance form), retry limit (5), retry
    // delay (6), try limit (7), dependency (8), locked (9, only with
    // testLocked), minimum client version (11); the first false one ends
    // the tests. The caller has set up the evaluation context (site, item,
    // origin). Passes what the engine's guard lets out.
    static ConstraintOutcome TestGroupConstraints(GuardReceiver& guard, const ActionGroupHeaderSet& headers,
                                                  bool consoleUserTest, bool testLocked);

    // The item's relevance evaluated afresh (RelevantMessage) and applied
    // to the content index. Passes the engine's, the file layer's and the
    // MIME readers' exceptions.
    static void ApplyFreshRelevance(uint32_t index, MessageLocation& location);

    // The group headers' values copied into the record, texts cut to the
    // record's capacities: every user-interface, offer and post-action value
    // (the message title into m_subject when not empty; the user
    // requirement, when given, into m_runWithoutUser and m_requireUser).
    // Nothing throws beyond allocation.
    static void CopyGroupHeaders(const ActionGroupHeaderSet& headers, ActionData& data);
    // Only what a resumed action needs: "post-action-shutdown" and its
    // cancel and postpone values, the post-action message, the remote
    // consoles and whether the action is trivial.
    static void CopyPostActionHeaders(const ActionGroupHeaderSet& headers, ActionData& data);
    // The progress window's title and text.
    static void CopyProgressHeaders(const ActionGroupHeaderSet& headers, ActionData& data);
    // The distribution delay in seconds: floor(60 × periodMinutes × r /
    // 0x7FFFFFFF) with r the random number's low 31 bits, computed without
    // overflow for every period (the product needs up to 70 bits).
    static uint64_t DistributionDelaySeconds(uint32_t periodMinutes, uint32_t random);

protected:
    ActionEvaluationSteps(ActionRunState& state, uint32_t index, MessageLocation& location, ActionData& data,
                          TestConstraint* constraint);
    ~ActionEvaluationSteps() = default;
    ActionEvaluationSteps(const ActionEvaluationSteps&) = delete;
    ActionEvaluationSteps& operator=(const ActionEvaluationSteps&) = delete;

    // Runs the evaluation (run answers whether the action may start) and
    // ends it as every evaluation ends: a "no" takes the action off the
    // download pending list unless a step held it there; an exception puts
    // the saved state back (once SaveState ran), takes the action off the
    // list and passes on.
    template <typename Run>
    bool Conclude(Run run) {
        bool ready = false;
        try {
            ready = run();
        } catch (...) {
            Abandon();
            throw;
        }
        return Finish(ready);
    }

    // The item's relevance evaluated afresh and applied to the content
    // index (tracking timer timerName), then its action part located (see
    // LocateActionParts; topType is the item's top-level type). Returns
    // whether the part was found. Passes the engine's, the file layer's and
    // the MIME readers' exceptions.
    bool FreshRelevance(const char* timerName, Range<uint32_t>& script, Range<uint32_t>& description,
                        Stringy& subject, MIMEType& topType);
    // Keeps the record's m_stateCode and m_stateSet aside (Conclude puts
    // them back when an exception leaves) and zeroes both.
    void SaveState();
    // Puts the kept state back; nothing before SaveState.
    void RestoreState();

    // Flag cRequiresRestart gives AwaitingRestart; flag cMayRequireRestart
    // gives AwaitingPossibleRestart when possibleRestartToo. True when
    // neither holds the action back.
    bool RestartMarks(bool possibleRestartToo);
    // False, held with UnsupportedScriptType, unless the action part's
    // content type is one the agent runs.
    bool RunnableScriptType();
    // A non-empty "action-ui-1" read into the record; false, held without a
    // code, when it is malformed.
    bool UIFlags();
    // The temporal distribution delay (when periodMinutes is not 0) or the
    // relay's answer for a non-distributed action, then the download job
    // when the action requires downloads. Throws DownloadConfigurationError
    // and DownloadJobFailed, and what the relay question and the download
    // manager throw.
    bool DistributionAndDownloads(uint32_t periodMinutes);
    // A false group constraint: its code, held, and the constraint filled
    // with the site URL and the clause (suppressed: only the clause counts
    // on the re-test) or, for the console user test, the requirement.
    bool HoldByConstraint(const ConstraintOutcome& outcome, const std::string& siteURL, bool suppressed);

    // The code with m_stateSet 1; false. Hold also keeps the action on the
    // download pending list.
    bool SetCode(ActionStateCode code);
    bool Hold(ActionStateCode code);
    // A "no" without a code that keeps the action on the pending list.
    bool HoldWithoutCode() {
        m_keepPending = true;
        return false;
    }

    // The bytes of a range of the item's content file.
    std::string ReadBytes(const Range<uint32_t>& range) const;
    // The action part's header fields read into data, fed as a message
    // until the receiver wants no more (ActionFieldReceiver in its modes);
    // the false clause when one was false, else empty.
    static std::string ReadHeaderFields(ActionData& data, ConstData part, bool testAllClauses, bool grouped);
    // The script: the part's bytes after the header fields data read.
    static std::string ScriptOf(const ActionData& data, const std::string& partBytes);
    std::string SiteContext() const;

    ActionRunState& m_state;
    const uint32_t m_index;
    MessageLocation& m_location;
    ActionData& m_data;
    TestConstraint* const m_constraint;
    const uint64_t m_id;
    // "action-requires-downloads" is "1"; the evaluator sets it once the
    // header fields are read.
    bool m_requiresDownloads = false;

private:
    void Abandon();
    bool Finish(bool ready);
    bool Distribution(uint32_t periodMinutes);
    bool DownloadsAvailableNow();
    bool Downloads();
    void FillDownloadListIfEmpty();
    void WriteDistributionStart(Instant start);

    bool m_keepPending = false;
    bool m_stateSaved = false;
    uint8_t m_savedCode = 0;
    uint8_t m_savedSet = 0;
};
