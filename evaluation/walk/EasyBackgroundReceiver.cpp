/*
 * Reads the header fields of each item in a content file and turns them into flags on the item's
 * record in the advice list. Start clears the per-item state, StartField hands each known header
 * to a text filler, an integer or a guard, and StartBody then settles targeted, failed, expired,
 * applicable and relevant in that order before advising the list. Two static stacks carry a
 * parent's child period and would-be relevance to the items nested in it; StartBody pushes,
 * ReceiveEnd pops. The pass times are static as well, so ResetEvaluationTimes has to come before
 * the first item of a pass. MessageFileError leaves a file that disagrees with its index,
 * SkipMessageFile one whose remaining items need no look.
 */
#include "evaluation/walk/EasyBackgroundReceiver.h"

#include <numeric>
#include <string>

#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/EvaluationHooks.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/loading/WinVersion.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "evaluation/walk/SideLinedFingerprints.h"
#include "foundation/containers/TokenTable.h"
#include "foundation/languages/IntervalText.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"

// Compared with each other in TimeToEvaluate, so all of them must be readings of, or offsets on,
// the same elapsed clock.
TimeInterval EasyBackgroundReceiver::s_lastPass, EasyBackgroundReceiver::s_thisPass,
    EasyBackgroundReceiver::s_spreadAdjust, EasyBackgroundReceiver::s_change;
// Series 0 is the gcd of all periods fed to Gcd, series 1 only of those whose current slot also
// holds the last change. A next value means something only while its valid flag is set;
// s_lastInterval0 and 1 remember the period fed last.
TimeInterval EasyBackgroundReceiver::s_nextP0, EasyBackgroundReceiver::s_nextP1,
    EasyBackgroundReceiver::s_lastInterval0, EasyBackgroundReceiver::s_lastInterval1;
bool EasyBackgroundReceiver::s_gcdValid0 = false, EasyBackgroundReceiver::s_gcdValid1 = false;
// The entry on top belongs to the innermost open item, below them all lies the base entry made by
// ResetEvaluationTimes.
std::vector<TimeInterval> EasyBackgroundReceiver::s_childEvaluationPeriods;
// Holds one entry per open item that got through StartBody; StartFile empties it, so nothing
// carries over from a file left by an exception.
std::vector<bool> EasyBackgroundReceiver::s_wouldBeRelevant;

namespace {

enum HeaderToken : uint32_t {
    cContentTypeToken = 0,
    cKestleIdToken = 1,
    cChildPeriodToken = 2,
    cPeriodToken = 3,
    cRelevantWhenToken = 4,
    cComponentTypeToken = 5,
    cTryLimitToken = 6,
    cTryDelayToken = 7,
    cRetryLimitToken = 8,
    cFailedWhenToken = 9,
    cClassifyToken = 10,
    cReportCriteriaToken = 11,
    cSuccessCriteriaToken = 12,
    cOfferToken = 13,
    cSuppressReportingToken = 14,
    cMinimumVersionToken = 15,
    cEndTimeToken = 16,
    cIncludeToken = 17,
    cOtherToken = 18,
};

// Sorted for the table's binary search.
constexpr TokenTableAssociation<HeaderToken> cHeaderRows[] = {
    {"action-end-time", cEndTimeToken},
    {"action-retry-limit", cRetryLimitToken},
    {"action-try-delay", cTryDelayToken},
    {"action-try-limit", cTryLimitToken},
    {"content-type", cContentTypeToken},
    {"x-action-component-type", cComponentTypeToken},
    {"x-action-suppress-reporting", cSuppressReportingToken},
    {"x-classify-subsequent-relevance", cClassifyToken},
    {"x-failed-when", cFailedWhenToken},
    {"x-include-in-group-applicability", cIncludeToken},
    {"x-kestle-id", cKestleIdToken},
    {"x-offer", cOfferToken},
    {"x-relevance-child-evaluation-period", cChildPeriodToken},
    {"x-relevance-evaluation-period", cPeriodToken},
    {"x-relevant-when", cRelevantWhenToken},
    {"x-report-criteria", cReportCriteriaToken},
    {"x-success-criteria", cSuccessCriteriaToken},
    {"x-tavrel-minimum-required-client-version", cMinimumVersionToken},
    {nullptr, cOtherToken},
};
// A name that matches no row comes back as cOtherToken, which StartField ignores.
constexpr TokenTable<HeaderToken> cHeaderTokens(cHeaderRows);

constexpr uint32_t cSinglePartAnalysis = 0x4027;  // application/x-tavrel-itclient-analysis
// Retries exhausted (action flags of the notation's action-state block).
constexpr uint16_t cRetriesExhaustedFlag = 0x800;
// At this detail level and above, slow guard tests are reported.
constexpr uint32_t cTimingDetailLevel = 3000;

bool Is(ConstData text, const char* literal) { return text == ConstData(literal); }

void PushPeriod(TimeInterval period, std::vector<TimeInterval>& stack) { stack.push_back(period); }

}  // namespace

// The match is exact, case included. Any other text gives cUnchanged, so the class in force stays.
uint32_t EasyBackgroundReceiver::DetermineSubsequentRelevanceState(ConstData text) {
    if (Is(text, "Applicability")) return cRelevance;
    if (Is(text, "Targeting")) return cTarget;
    if (Is(text, "Expiration")) return cExpiration;
    if (Is(text, "Failure")) return cFailure;
    return cUnchanged;
}

// Both offsets are references to the caller's variables: the resume offset is read and zeroed
// here, the current one written, so they must outlive the receiver. The four guards share the one
// inspection context.
EasyBackgroundReceiver::EasyBackgroundReceiver(AdviceList& list, uint32_t& resumeOffset, uint32_t& currentOffset)
    : AdviceListReceiver(list),
      m_relevanceGuard(context),
      m_targetGuard(context),
      m_failureGuard(context),
      m_expirationGuard(context),
      m_resumeOffset(resumeOffset),
      m_currentOffset(currentOffset) {}

EasyBackgroundReceiver::~EasyBackgroundReceiver() = default;

// ---- the class-wide clock ---------------------------------------------------

int64_t EasyBackgroundReceiver::TFloor(int64_t t, int64_t p) {
    // Division in C++ truncates toward zero, which would put slot -1 together with slot 0. With p
    // = 10, t = -1 gives -10 / 10 = -1 and t = -10 gives -19 / 10 = -1, both the true floor. p
    // must be positive.
    if (t < 0) return (t - p + 1) / p;
    return t / p;
}

// Time is cut into slots of one period, shifted by spread. An item is due when a slot boundary
// lies between the last pass and this one and the last change is not in a slot before that of the
// last pass. Period 60 s, spread 10, last 100, this 115: slots 1 and 2. A change at 105 is in slot
// 1, so it is due; a change at 40 is in slot 0, so it is not.
bool EasyBackgroundReceiver::TimeToEvaluate(TimeInterval period, TimeInterval last, TimeInterval thisPass,
                                            TimeInterval spread, TimeInterval change) {
    // Returning here also keeps very short periods out of the division in TFloor.
    if (period < cMinimumPeriod) return true;
    // Zero stands for no earlier pass, so everything is due.
    if (last == TimeInterval()) return true;
    const int64_t p = period.Microseconds();
    const int64_t lastSlot = TFloor((last + spread).Microseconds(), p);
    if (lastSlot >= TFloor((thisPass + spread).Microseconds(), p)) return false;
    return lastSlot <= TFloor((change + spread).Microseconds(), p);
}

bool EasyBackgroundReceiver::TimeToEvaluate(TimeInterval period) {
    return TimeToEvaluate(period, s_lastPass, s_thisPass, s_spreadAdjust, s_change);
}

// Begins a pass. s_change is left alone, since a change noted before the pass still decides what
// is due in it. The next values need no clearing because the valid flags hide them.
void EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval last, TimeInterval thisPass, TimeInterval spread) {
    s_gcdValid0 = s_gcdValid1 = false;
    s_lastPass = last;
    s_thisPass = thisPass;
    s_spreadAdjust = spread;
    s_lastInterval0 = s_lastInterval1 = TimeInterval();
    s_childEvaluationPeriods.clear();
    s_childEvaluationPeriods.reserve(10);
    // The base entry gives items at the top level a period to inherit.
    s_childEvaluationPeriods.push_back(cMinimumPeriod);
}

// Moves the change into the current slot, so for each period the next slot boundary counts again
// in TimeToEvaluate.
void EasyBackgroundReceiver::UpdateChangeTime() { s_change = BackgroundTimer::Elapsed(); }

namespace {

// Folds one period into a running gcd: the first is taken as it is, later ones reduce it. 60 s
// followed by 90 s leaves 30 s, the longest step that hits the slot boundaries of both.
void Feed(TimeInterval period, TimeInterval& last, TimeInterval& next, bool& valid) {
    // Feeding the same period twice cannot change the gcd, so a run of items with equal periods
    // costs one comparison each.
    if (period == last) return;
    last = period;
    if (!valid) {
        next = period;
        valid = true;
        return;
    }
    next = TimeInterval(std::gcd(next.Microseconds(), period.Microseconds()));
}

}  // namespace

void EasyBackgroundReceiver::Gcd(TimeInterval period) {
    // Matches TimeToEvaluate, where a period under the minimum is due in every pass; it also keeps
    // a tiny period from dragging the gcd down.
    if (period < cMinimumPeriod) period = cMinimumPeriod;
    Feed(period, s_lastInterval0, s_nextP0, s_gcdValid0);
    // The second series takes only periods whose present slot also holds the last change, because
    // only those will pass the change test at their next boundary. Period 60 s, spread 0, this
    // pass 130: a change at 125 shares slot 2 and is fed, a change at 100 lies in slot 1 and is
    // not.
    const int64_t p = period.Microseconds();
    if (TFloor((s_thisPass + s_spreadAdjust).Microseconds(), p) <= TFloor((s_change + s_spreadAdjust).Microseconds(), p))
        Feed(period, s_lastInterval1, s_nextP1, s_gcdValid1);
}

// With no period fed the answer is the shortest wait.
TimeInterval EasyBackgroundReceiver::GetNextEvaluationTimeInterval0() {
    return s_gcdValid0 ? s_nextP0 : cMinimumPeriod;
}

// With no period fed no recent change is waiting for a boundary, so the answer is the longest
// wait.
TimeInterval EasyBackgroundReceiver::GetNextEvaluationTimeInterval1() {
    return s_gcdValid1 ? s_nextP1 : cLargestInterval;
}

// ---- reading ------------------------------------------------------------------

void EasyBackgroundReceiver::StartFile(MessageFile& file) {
    AdviceListReceiver::StartFile(file);
    // Within a file eligibility is only ever withdrawn: any item that cannot vouch for itself
    // clears it, and nothing sets it again before the next file.
    m_sideLineEligible = OptionsManager::The().GetEnableSideLineOptimization();
    // The fingerprints collected belong to one file, so those of the file before must go.
    GetSideLinedState().Clear();
    s_wouldBeRelevant.clear();
}

// Finds where the file's last indexed item ends, relying on a file's records standing next to each
// other in the list. AdviseEvaluated compares against it to see whether an irrelevant container
// reaches to the end. With no record it stays 0.
void EasyBackgroundReceiver::PrepareForOptimizations() {
    m_lastItemEnd = 0;
    const uint32_t first = File().FirstIndex();
    AdviceList& list = List();
    for (uint32_t i = first; i < list.GetLength() && &list[i].File() == &File(); ++i)
        m_lastItemEnd = static_cast<uint32_t>(list[i].GetRange().end);
}

// A guard that fails to reset does not undo the decision already read from it: the failure is
// logged, recorded in the options, and evaluation goes on. The site name is left out when there is
// no file or site.
void EasyBackgroundReceiver::ResetGuard(GuardReceiver& guard, const char* resetText) {
    try {
        guard.Reset();
    } catch (const InspectorInterruption&) {
        // Caught ahead of the general case so that an interruption reaches the caller instead of
        // being logged as a failed reset.
        throw;
    } catch (const DebuggableException&) {
        std::string text = std::string(resetText) + " failed testing '";
        const Site* site = HasFile() ? File().GetSite() : nullptr;
        if (site) text += std::string(reinterpret_cast<const char*>(site->Name().AsConstData().Start()),
                                      site->Name().AsConstData().Length());
        text += "' kestle " + std::string(reinterpret_cast<const char*>(m_id.Text().Start()), m_id.Text().Length());
        Log::MakeEntry(text.c_str());
        OptionsManager::The().SetRelevanceResetFailed(text.c_str());
    }
}

// Everything gathered from the previous item's headers has to be cleared here, or a field missing
// from this item would seem to have the previous one's value.
void EasyBackgroundReceiver::Start(uint32_t offset) {
    AdviceListReceiver::Start(offset);
    const Site* site = HasFile() ? File().GetSite() : nullptr;
    SiteMapHolder::SetCurrentSite(site ? site->GetSiteMap() : nullptr);
    // An item can end without its guards being reset, for instance when IsDueNow turns it away, so
    // all four start afresh here. Each has its own try: one that fails is logged and the others
    // are still reset.
    for (GuardReceiver* guard : {&m_relevanceGuard, &m_targetGuard, &m_failureGuard, &m_expirationGuard}) {
        try {
            guard->Reset();
        } catch (const InspectorInterruption&) {
            throw;
        } catch (const DebuggableException&) {
            Log::MakeEntry("Guard::Reset() failed in evaluation.");
        }
    }
    // A relevance clause with no classification before it counts as plain relevance.
    m_clauseClass = cRelevance;
    for (Field* field : {&m_id, &m_componentType, &m_reportCriteria, &m_successCriteria, &m_actionEndTime,
                         &m_childPeriod, &m_period, &m_classification, &m_minimumVersion, &m_includeInGroup,
                         &m_tryDelay})
        field->Clear();
    m_tryLimit = m_retryLimit = 0;
    m_relevanceClauseTaken = m_relevanceFieldSeen = m_targetClauseTaken = m_failureClauseTaken =
        m_failureRelevanceClauseTaken = m_expirationClauseTaken = m_fieldSeen = false;
    m_offer = m_suppressReporting = 0;
    m_relevanceTested = m_failureRelevanceTested = false;
    m_relevanceResult = GuardResult();
    m_failureRelevanceResult = false;

    // The record at this position must belong to this file and begin at the very offset being
    // read; anything else means that the index no longer fits the file. The length test comes
    // first because the other two read the record.
    const uint32_t handle = AdviceListIndex();
    AdviceList& list = List();
    if (handle >= list.GetLength() || &list[handle].File() != &File() || list[handle].GetRange().begin != offset) {
        m_sideLineEligible = false;
        throw MessageFileError(&File());
    }
    list.SetCurrentItemIndex(handle);
}

// Picks the guard that takes the clause's text, or ignores it. The choice uses the component type,
// minimum version and classification read so far, so those headers only count if they stand before
// the clause.
DataReceiver& EasyBackgroundReceiver::RouteRelevantWhen() {
    m_relevanceFieldSeen = true;
    const bool inGroup = Is(m_componentType.Text(), "Group SubAction");
    bool parentGroup = false, parentContent70 = false;
    GetParentAttributes(parentGroup, parentContent70);
    const bool newStyle = NewStyle(parentContent70);
    // Under an irrelevant parent the item's own relevance does not matter, but group headers and
    // new-style items still need to know whether they are targeted, expired or failed. Old-style
    // items need none of it.
    if (!ParentIsRelevant() && !inGroup) {
        if (!Is(m_componentType.Text(), "Group Header") && !newStyle) return DataReceiver::ignore;
        switch (m_clauseClass) {
            case cTarget:
                m_targetClauseTaken = true;
                return m_targetGuard;
            case cExpiration:
                m_expirationClauseTaken = true;
                return m_expirationGuard;
            case cFailure:
                m_failureClauseTaken = true;
                return m_failureGuard;
            default:
                return DataReceiver::ignore;
        }
    }
    // For an item in the trash the field counts as seen but no clause as taken, so IsDueNow turns
    // the item away untested.
    if (List()[AdviceListIndex()].Has(Notation::cInTrash)) return DataReceiver::ignore;
    m_relevanceClauseTaken = true;
    switch (m_clauseClass) {
        case cTarget:
            m_targetClauseTaken = true;
            return m_targetGuard;
        case cExpiration:
            m_expirationClauseTaken = true;
            return m_expirationGuard;
        // A failure clause given this way decides the failed flag and also gates relevance, which
        // is why it sets the second flag as well.
        case cFailure:
            m_failureClauseTaken = m_failureRelevanceClauseTaken = true;
            return m_failureGuard;
        default:
            return m_relevanceGuard;
    }
}

DataReceiver& EasyBackgroundReceiver::StartField(uint32_t offset, ConstData name) {
    (void)offset;
    const HeaderToken token = cHeaderTokens[name];
    // Returns before m_fieldSeen is set: an item with unknown headers only still passes its
    // inherited period on to its children.
    if (token == cOtherToken) return DataReceiver::ignore;
    m_fieldSeen = true;
    switch (token) {
        case cContentTypeToken:
            return ContentTypeField();
        case cKestleIdToken:
            return m_fieldFiller(m_id.buffer);
        case cChildPeriodToken:
            // Under an irrelevant parent the item goes to AdviseNotEvaluated, which pushes the
            // minimum period and reads neither period field.
            if (!ParentIsRelevant()) return DataReceiver::ignore;
            return m_fieldFiller(m_childPeriod.buffer);
        case cPeriodToken:
            if (!ParentIsRelevant()) return DataReceiver::ignore;
            return m_fieldFiller(m_period.buffer);
        case cRelevantWhenToken:
            return RouteRelevantWhen();
        case cComponentTypeToken:
            return m_fieldFiller(m_componentType.buffer);
        case cTryLimitToken:
            return m_integer(m_tryLimit);
        case cTryDelayToken:
            return m_fieldFiller(m_tryDelay.buffer);
        case cRetryLimitToken:
            return m_integer(m_retryLimit);
        // Shares the failure guard with classified failure clauses but leaves
        // m_failureRelevanceClauseTaken off, so this clause alone never gates relevance.
        case cFailedWhenToken:
            m_failureClauseTaken = true;
            return m_failureGuard;
        case cClassifyToken:
            return m_fieldFiller(m_classification.buffer);
        case cReportCriteriaToken:
            return m_fieldFiller(m_reportCriteria.buffer);
        case cSuccessCriteriaToken:
            return m_fieldFiller(m_successCriteria.buffer);
        case cOfferToken:
            return m_integer(m_offer);
        case cSuppressReportingToken:
            return m_integer(m_suppressReporting);
        case cMinimumVersionToken:
            return m_fieldFiller(m_minimumVersion.buffer);
        case cEndTimeToken:
            return m_fieldFiller(m_actionEndTime.buffer);
        case cIncludeToken:
            return m_fieldFiller(m_includeInGroup.buffer);
        // Already handled above; listed so that the switch names every token.
        case cOtherToken:
            break;
    }
    return DataReceiver::ignore;
}

// A classification takes effect once its own field has ended, hence for the fields after it.
// Clearing the text keeps the end of each later field from applying it again.
void EasyBackgroundReceiver::EndField(uint32_t offset) {
    (void)offset;
    if (m_classification.Empty()) return;
    const uint32_t next = DetermineSubsequentRelevanceState(m_classification.Text());
    if (next != cUnchanged) m_clauseClass = next;
    m_classification.Clear();
}

bool EasyBackgroundReceiver::NewStyle(bool parentActionContent70) const {
    if (parentActionContent70) return true;
    if (m_minimumVersion.Empty()) return false;
    const ConstData text = m_minimumVersion.Text();
    const WinVersion version = WinVersionFromString(reinterpret_cast<const char*>(text.Start()), text.Length());
    return !(version < WinVersion(7, 0, 0, 0));
}

TimeInterval EasyBackgroundReceiver::FieldPeriod(const Field& field, TimeInterval fallback) const {
    if (field.Empty()) return fallback;
    try {
        return TextToInterval(field.Text());
    } catch (const DebuggableException&) {
        // A period the interval language does not read counts as not given.
        return fallback;
    }
}

// Tests a guard against the item's previous outcome and leaves the guard unreset; AdviseEvaluated,
// or Start for the next item, does that. The leaf flag only alters the log text.
GuardResult EasyBackgroundReceiver::EvaluateGuard(GuardReceiver& guard, const MessageLocation& item,
                                                  const char* label, bool leaf) {
    ContentEvaluationTimer timer(label, item);
    // The stored relevance and fingerprint go into the test as the earlier result.
    GuardResult old;
    old.relevant = item.Has(Notation::cRelevant);
    old.fingerprint = item.Fingerprint();
    old.evaluated = true;
    // The clock is read only when the detail level asks for it. Exactly 1000 ms is not yet
    // reported, 1001 ms is.
    const bool timed = EMsg::GetLogDetail() >= cTimingDetailLevel;
    const TimeMark before = timed ? TimeMark::Now() : TimeMark();
    guard.Test(old);
    if (timed) {
        const int64_t ms = (TimeMark::Now() - before).WholeMilliseconds();
        if (ms > 1000) {
            std::string text = leaf ? std::string(reinterpret_cast<const char*>(m_id.Text().Start()),
                                                  m_id.Text().Length()) + " - "
                                    : std::string("Parent -");
            text += std::to_string(ms);
            EMsg::DebugMessage("Relevance evaluation time > 1 second (id - ms)", text.c_str());
        }
    }
    return guard.Result();
}

bool EasyBackgroundReceiver::TestAndReset(GuardReceiver& guard, const char* label, const char* resetText) {
    ContentEvaluationTimer timer(label, List()[AdviceListIndex()]);
    guard.Test();
    // Read before the reset, which would otherwise take the result with it.
    const bool result = guard.Relevant();
    ResetGuard(guard, resetText);
    return result;
}

// Tests the relevance guard at most once per item. DecideFailed may have done so already, and its
// result is then reused.
bool EasyBackgroundReceiver::RelevanceResult(const MessageLocation& item, bool leaf) {
    if (!m_relevanceTested) {
        m_relevanceResult = EvaluateGuard(m_relevanceGuard, item, "Background Evaluation", leaf);
        m_relevanceTested = true;
    }
    return m_relevanceResult.relevant;
}

// The guard is reset right after its test, so later callers depend on the stored result.
// DecideFailed stores its own outcome here too.
bool EasyBackgroundReceiver::FailureRelevanceResult() {
    if (!m_failureRelevanceTested) {
        m_failureRelevanceResult =
            TestAndReset(m_failureGuard, "Background Evaluation Failure Relevance Test", "failGuard::Reset");
        m_failureRelevanceTested = true;
    }
    return m_failureRelevanceResult;
}

// An item is applicable when its tries are not used up, it has not expired, it is targeted and its
// clauses hold. The counters are copied out in a block of their own so that the notation reference
// is gone before hooks and guards run.
EasyBackgroundReceiver::Applicability EasyBackgroundReceiver::DetermineApplicability(
    MessageLocation& item, uint32_t index, bool parentMultiActionGroup, bool groupHeader, bool expired, bool target,
    bool customDelay) {
    Applicability out;
    uint16_t tryCount = 0, retryCount = 0, stopLine = 0;
    {
        NotationReference notation(item);
        const NotationActionState& state = notation->ActionState();
        tryCount = state.tryCount;
        retryCount = state.runCount;
        stopLine = state.stopLine;
    }
    uint32_t interest = AdviceList::cNoItem;
    // A group header is of interest while its stopLine is not zero, any other item when the hooks
    // name its index. An item of interest skips the exhaustion checks.
    out.ofInterest = groupHeader ? stopLine != 0
                                 : EvaluationHooks::The().ActionOfInterestIndex(interest) && interest == index;
    bool triesExhausted = false;
    if (!out.ofInterest) {
        // The limit itself is still allowed: with a retry limit of 3, a run count of 3 is not
        // exhausted and 4 is. Members of a multi-action group are exempt.
        const bool retriesExhausted = !parentMultiActionGroup && retryCount > m_retryLimit;
        if (retriesExhausted) {
            NotationReference notation(item);
            // Written only when missing, so repeated passes do not write the notation again.
            if (!(notation->ActionState().flagWord & cRetriesExhaustedFlag))
                notation.Set()->ActionState().flagWord |= cRetriesExhaustedFlag;
        }
        // A try limit of 0 means no limit. With limit 3 and 3 tries, an item that has never run is
        // exhausted; one that has run once within its retry limit is not.
        triesExhausted = !parentMultiActionGroup && m_tryLimit != 0 && tryCount >= m_tryLimit &&
                         (retriesExhausted || retryCount == 0);
    }
    bool relevant = false;
    // With a custom delay neither guard is tested and the item is not applicable.
    if (!customDelay) {
        relevant = true;
        // The failure clause goes first; when it is false the relevance guard stays untested and
        // the advice carries the unevaluated fingerprint.
        if (m_failureRelevanceClauseTaken) relevant = FailureRelevanceResult();
        if (relevant && m_relevanceFieldSeen) relevant = RelevanceResult(item, !groupHeader);
    }
    out.applicable = !triesExhausted && !expired && target && relevant;
    // Only an item not yet relevant can become applicable, and only on the change from not
    // applicable to applicable. With a try limit of 3 and 3 tries, 3 + 1 > 3 returns early:
    // applicable is kept, becameApplicable stays false.
    if (!item.Has(Notation::cRelevant)) {
        if (m_tryLimit != 0 && static_cast<uint32_t>(tryCount) + 1 > m_tryLimit) return out;
        out.becameApplicable = out.applicable && !item.Has(Notation::cApplicable);
    }
    return out;
}

// Decides whether this item still lets the file be side-lined, and if so adds its fingerprint to
// those that must stay unchanged.
void EasyBackgroundReceiver::UpdateEligible(bool groupHeader, bool result, const MessageLocation& item,
                                            const InspectionFingerprint& fingerprint) {
    if (!m_sideLineEligible) return;
    const bool leaf = item.Has(Notation::cLeaf);
    // A relevant container neither adds a fingerprint nor costs the file its eligibility; its
    // children decide.
    if (!leaf && !groupHeader && result) return;
    // A leaf or group header that was ever relevant keeps the whole file in evaluation.
    if ((leaf || groupHeader) && item.Has(Notation::cEverRelevant)) {
        m_sideLineEligible = false;
        return;
    }
    // The hook takes a pointer it may write through, so it works on a copy and the original is
    // what gets stored.
    InspectionFingerprint copy = fingerprint;
    SideLinedState& state = GetSideLinedState();
    // Needs room for one more fingerprint, an evaluator that can compare, and a fingerprint that
    // seems unchanged. If one is lacking, the file stays in evaluation.
    if (state.count < SideLinedState::cCapacity && RawInspectorEvaluator::Fingerprint_Seems_Unchanged &&
        RawInspectorEvaluator::Fingerprint_Seems_Unchanged(&copy, context)) {
        AddInspectorFingerPrint(state, fingerprint);
        return;
    }
    m_sideLineEligible = false;
}

// Ends the file behind an irrelevant container that encloses all the rest. Items after it that
// still count as relevant are turned off first, since the throw means none of them will be read in
// this pass. It never returns normally.
void EasyBackgroundReceiver::SkipRestOfFile(uint32_t index) {
    AdviceList& list = List();
    for (uint32_t j = index + 1; j < list.GetLength() && &list[j].File() == &File(); ++j) {
        MessageLocation& later = list.Record(j);
        if (!later.Has(Notation::cRelevant)) continue;
        later.SetRelevant(false, j, 0);
        // The same rule as in UpdateEligible: such an item has been relevant once, so its file may
        // not be side-lined.
        if (later.Has(Notation::cEverRelevant) && list.IsLeafOrGroupLeader(later, j)) m_sideLineEligible = false;
    }
    throw SkipMessageFile();
}

bool EasyBackgroundReceiver::ActionSiteAnalysis(const MessageLocation& item) const {
    const Site* site = item.GetSite();
    return CurrentType().Code() == cSinglePartAnalysis && site && site->IsAnyActionSite() && item.Id() != 0;
}

// ---- the decisions at the start of an item's body ----------------------------

EasyBackgroundReceiver::ItemDecisions EasyBackgroundReceiver::DescribeItem() {
    const uint32_t i = AdviceListIndex();
    MessageLocation& location = List().Record(i);
    ItemDecisions item(location, i);
    item.leaf = location.Has(Notation::cLeaf);
    const ConstData component = m_componentType.Text();
    item.groupHeader = Is(component, "Group Header");
    item.startOrEnd = Is(component, "Group StartAction") || Is(component, "Group EndAction");
    item.subAction = Is(component, "Group SubAction");
    item.isOrWas = Is(m_reportCriteria.Text(), "IsOrWasRelevant");
    item.tryDelay = FieldPeriod(m_tryDelay, TimeInterval());
    item.hasDelay = item.tryDelay != TimeInterval();
    bool parentContent70 = false;
    GetParentAttributes(item.parentGroup, parentContent70);
    item.newStyle = NewStyle(parentContent70);
    item.parentRelevant = ParentIsRelevant();
    // The top of the stack is still the enclosing item, because StartBody pushes this item's own
    // entry last. A group header does not inherit it.
    item.wouldBeRelevant = !s_wouldBeRelevant.empty() && !item.groupHeader && s_wouldBeRelevant.back();
    item.targeted = location.Has(Notation::cBeenTargeted);
    item.failed = location.Has(Notation::cFailed);
    item.expired = location.Has(Notation::cExpired);
    return item;
}

void EasyBackgroundReceiver::RequireIndexMatchesHeader(const ItemDecisions& item) {
    // A group header the index does not know as a group: the file changed
    // since it was indexed.
    if (item.groupHeader && !item.leaf && !item.location.Has(Notation::cMultiActionGroup))
        throw MessageFileError(&File());
}

// These flags are only ever set here, never cleared, and written only when they change.
void EasyBackgroundReceiver::CopyHeaderFlags(const ItemDecisions& item) {
    MessageLocation& location = item.location;
    if (item.newStyle && item.leaf && !location.Has(Notation::cActionContent70)) location.SetActionContent70(true);
    if (m_offer == 1 && !location.Has(Notation::cOffer)) location.SetOffer(true);
    // Only the text "false", in any case, keeps the flag off; a missing field or any other text
    // sets it.
    if (item.newStyle && !location.Has(Notation::cIncludeApplicability) &&
        !SameIgnoringCase(m_includeInGroup.Text(), ConstData("false")))
        location.SetIncludeApplicability(true);
    if (m_suppressReporting == 1 && !location.Has(Notation::cSuppressReporting)) location.SetSuppressReporting(true);
}

// Targeting sticks: once an item is targeted, a target clause that no longer holds does not undo
// it. Without a clause, group headers and new-style items count as targeted and others keep the
// stored flag.
void EasyBackgroundReceiver::DecideTargeted(ItemDecisions& item) {
    if (!m_targetClauseTaken) {
        if (item.groupHeader || item.newStyle) item.targeted = true;
        return;
    }
    ContentEvaluationTimer timer("Background Evaluation Target Test", item.location);
    m_targetGuard.Test();
    const bool result = m_targetGuard.Relevant();
    // Taken before the reset and kept for AdviseNotEvaluated, which has no relevance fingerprint
    // to offer.
    item.targetFingerprint = m_targetGuard.Result().fingerprint;
    ResetGuard(m_targetGuard, "targetGuard::Reset");
    if (item.targeted || !result) return;
    item.targeted = true;
    UpdateEligible(item.groupHeader, true, item.location, item.targetFingerprint);
}

// Looks only at items already marked failed, so it can confirm or lift a failure but never bring
// one about.
void EasyBackgroundReceiver::DecideFailed(ItemDecisions& item) {
    if (!item.targeted || !item.failed) return;
    uint16_t stopLine = 0;
    if (item.groupHeader) {
        NotationReference notation(item.location);
        stopLine = notation->ActionState().stopLine;
    }
    uint32_t interest = AdviceList::cNoItem;
    const bool ofInterest = EvaluationHooks::The().ActionOfInterestIndex(interest) && interest == item.index;
    // A group still counting its children, or the running action itself,
    // keeps its failure as it is.
    if ((item.groupHeader && stopLine != 0) || (ofInterest && item.newStyle)) return;
    if (m_failureClauseTaken) {
        item.failed = TestAndReset(m_failureGuard, "Background Evaluation Failure Test", "failGuard::Reset");
        // The guard is now reset, so its outcome is handed to FailureRelevanceResult rather than
        // tested again.
        m_failureRelevanceTested = true;
        m_failureRelevanceResult = item.failed;
    } else if ((!item.groupHeader || !item.newStyle) && Is(m_successCriteria.Text(), "OriginalRelevance")) {
        // Judged by its original relevance, the item stays failed as long as that clause still
        // holds. The result is kept for RelevanceResult.
        m_relevanceResult = EvaluateGuard(m_relevanceGuard, item.location, "Background Failure Determination", item.leaf);
        m_relevanceTested = true;
        item.failed = m_relevanceResult.relevant;
    } else if (item.groupHeader) {
        item.failed = List().AnyChildFailed(item.index);
    }
}

// An expiration clause takes precedence over the end time, which is consulted for new-style items
// only. An untargeted item keeps its stored flag.
void EasyBackgroundReceiver::DecideExpired(ItemDecisions& item) {
    if (!item.targeted) return;
    if (m_expirationClauseTaken) {
        ContentEvaluationTimer timer("Background Evaluation Expire Test", item.location);
        m_expirationGuard.Test();
        // The clause says when the item is still alive, so the result is negated.
        item.expired = !m_expirationGuard.Relevant();
        ResetGuard(m_expirationGuard, "expireGuard::Reset");
    } else if (item.newStyle && !m_actionEndTime.Empty()) {
        item.expired = EvaluationHooks::The().IsExpired(m_actionEndTime.Text());
    }
}

// An untargeted item is held back only when a target clause was there to turn it down.
bool EasyBackgroundReceiver::IsEvaluatedNow(const ItemDecisions& item) const {
    return item.parentRelevant && !item.startOrEnd && !item.expired && (item.targeted || !m_targetClauseTaken);
}

void EasyBackgroundReceiver::TakeApplicability(ItemDecisions& item, Applicability& out) {
    out = DetermineApplicability(item.location, item.index, item.parentGroup, item.groupHeader, item.expired,
                                 item.targeted, item.customDelay);
    item.applicable = out.applicable;
    item.becameApplicable = out.becameApplicable;
}

void EasyBackgroundReceiver::AdviseWithoutRelevanceClause(ItemDecisions& item, TimeInterval inheritedPeriod,
                                                          TimeInterval period) {
    // An item with any known header and no child period gives its children the minimum; one
    // without known headers hands down what it inherited.
    const TimeInterval child = FieldPeriod(m_childPeriod, m_fieldSeen ? cMinimumPeriod : inheritedPeriod);
    PushPeriod(child, s_childEvaluationPeriods);
    if (!m_period.Empty()) Gcd(period);
    // With no clause there is no fingerprint to watch, so a leaf or group header of this kind
    // keeps its file in evaluation.
    if (item.leaf || item.groupHeader) m_sideLineEligible = false;
    bool relevant = true;
    if (item.groupHeader || item.newStyle) {
        Applicability a;
        TakeApplicability(item, a);
        // A relevant item stays so while applicable; another one has to become applicable in this
        // pass.
        relevant = item.location.Has(Notation::cRelevant) ? item.applicable : item.becameApplicable;
    }
    // An item reporting "IsOrWasRelevant" is not advised as targeted until it is, or has once
    // been, relevant.
    if (item.isOrWas && !relevant && !item.location.Has(Notation::cEverRelevant)) item.targeted = false;
    AdviceList& list = List();
    list.EasyBackgroundAdvice(File(), item.index, relevant, cUnevaluatedFingerprint,
                              item.groupHeader || item.parentGroup, item.newStyle, item.targeted, item.failed,
                              item.expired, item.applicable, item.becameApplicable);
    if (ActionSiteAnalysis(item.location) && TimeToEvaluate(period)) list.MarkForAnalysis(item.index);
}

bool EasyBackgroundReceiver::IsDueNow(const ItemDecisions& item, uint32_t offset, TimeInterval period) {
    // Clauses of other classes only: there is no relevance to test.
    if (!m_relevanceClauseTaken) return false;
    // An interrupted pass goes on after the item it stopped in.
    if (offset <= m_resumeOffset) return false;
    // The first item past the resume point clears it, so later items are no longer held back. The
    // items before it were not tested in this pass, so the file cannot be side-lined from what the
    // rest shows.
    if (m_resumeOffset != 0) {
        EMsg::EvaluationResumeAtOffset(offset);
        m_resumeOffset = 0;
        m_sideLineEligible = false;
    }
    // A container that is relevant is tested in every pass whatever its period, since its children
    // depend on it. An item skipped for its period yields no fingerprint, which costs the file its
    // eligibility.
    if ((item.leaf || !item.location.Has(Notation::cRelevant)) && !TimeToEvaluate(period)) {
        m_sideLineEligible = false;
        return false;
    }
    return true;
}

// The cheaper vetoes come first; the relevance guard is tested only if neither applies.
bool EasyBackgroundReceiver::DecideOldStyleRelevance(const ItemDecisions& item) {
    bool allowed = true;
    if (m_failureRelevanceClauseTaken) allowed = FailureRelevanceResult();
    if (m_targetClauseTaken && !item.targeted) allowed = false;
    return allowed && RelevanceResult(item.location, item.leaf);
}

// Holds an item back for its try delay after it last turned false. With a delay of 600 s, 200 s
// since then is pending and 600 s is not. A clock that stands before that date counts as pending
// too.
bool EasyBackgroundReceiver::TryDelayPending(const ItemDecisions& item, const Applicability& a) const {
    if (item.subAction || a.ofInterest || !item.hasDelay) return false;
    NotationReference notation(item.location);
    const Instant dateFalse = notation->DateFalse();
    const Instant now = Instant::Now();
    return notation->ActionState().tryCount > 0 && dateFalse != Instant() &&
           (now < dateFalse || now - dateFalse < item.tryDelay);
}

// Handles group headers and new-style items, where relevance follows from applicability and, for a
// header, from its children.
bool EasyBackgroundReceiver::DecideApplicableRelevance(ItemDecisions& item) {
    Applicability a;
    TakeApplicability(item, a);
    MessageLocation& location = item.location;
    const bool delayPending = TryDelayPending(item, a);
    bool relevant = location.Has(Notation::cRelevant);
    bool becameRelevant = false;
    if (location.Has(Notation::cRelevant)) {
        uint16_t retryCount = 0;
        {
            NotationReference notation(location);
            retryCount = notation->ActionState().runCount;
        }
        const bool failure = m_failureRelevanceTested ? m_failureRelevanceResult : true;
        // Before the first run applicability alone decides. After a run, an item of interest stays
        // relevant; another must be applicable and must not have a failure test that came out
        // false.
        relevant = retryCount == 0 ? item.applicable : (a.ofInterest || (item.applicable && failure));
    } else if (!delayPending && item.applicable) {
        AdviceList& list = List();
        if (!item.groupHeader) {
            if (item.becameApplicable) relevant = becameRelevant = true;
        } else {
            // A header needs its children's applicability satisfied too, whether the header or the
            // children came last. Until then wouldBeRelevant tells the children, through the
            // stack, that only they are lacking.
            if ((item.becameApplicable && list.ChildApplicabilitySatisfied(item.index)) ||
                list.ChildApplicabilityBecameSatisfied(item.index))
                relevant = becameRelevant = true;
            else
                item.wouldBeRelevant = true;
            // Cleared only after both child tests above have read the flags.
            if (item.newStyle) list.ClearAllChildApplicable(item.index);
        }
    }
    // The change has been used up by turning into relevance; a SubAction keeps it.
    if (becameRelevant && !item.subAction) item.becameApplicable = false;
    return relevant;
}

void EasyBackgroundReceiver::AdviseEvaluated(ItemDecisions& item, bool relevant) {
    if (item.isOrWas && !relevant && !item.location.Has(Notation::cEverRelevant)) item.targeted = false;
    // Without a test in this pass there is no fingerprint, and the advice says so.
    const InspectionFingerprint fingerprint =
        m_relevanceTested ? m_relevanceResult.fingerprint : cUnevaluatedFingerprint;
    AdviceList& list = List();
    const uint32_t i = item.index;
    list.EasyBackgroundAdvice(File(), i, relevant, fingerprint, item.groupHeader || item.parentGroup, item.newStyle,
                              item.targeted, item.failed, item.expired, item.applicable, item.becameApplicable);
    // Comes after the advice so that it sees the record's flags as that call left them.
    UpdateEligible(item.groupHeader, relevant, list[i], fingerprint);
    ResetGuard(m_relevanceGuard, "guard::Reset");
    // An irrelevant container reaching to the last item's end encloses all that follows, so the
    // file can be left. New-style group headers are exempt because their children are still worked
    // out for applicability. The guard is reset above, since this call throws.
    if (!relevant && !item.leaf && list[i].GetRange().end >= m_lastItemEnd && !(item.newStyle && item.groupHeader))
        SkipRestOfFile(i);
    if (ActionSiteAnalysis(list[i]) && relevant) list.MarkForAnalysis(i);
}

void EasyBackgroundReceiver::EvaluateItem(ItemDecisions& item, uint32_t offset) {
    const TimeInterval inherited =
        s_childEvaluationPeriods.empty() ? cMinimumPeriod : s_childEvaluationPeriods.back();
    const TimeInterval period = FieldPeriod(m_period, inherited);
    if (!m_relevanceFieldSeen) {
        AdviseWithoutRelevanceClause(item, inherited, period);
        return;
    }
    // Pushed before the due test, so ReceiveEnd finds an entry to pop for items that are not due
    // as well.
    PushPeriod(FieldPeriod(m_childPeriod, inherited), s_childEvaluationPeriods);
    // Periods count toward the next wait even when the item is not due now.
    Gcd(period);
    if (!IsDueNow(item, offset, period)) return;
    const bool relevant = !item.newStyle && !item.groupHeader ? DecideOldStyleRelevance(item)
                                                              : DecideApplicableRelevance(item);
    AdviseEvaluated(item, relevant);
}

// Records the item as not relevant, save for a group's SubAction that becomes applicable, which is
// relevant and can bring its group along.
void EasyBackgroundReceiver::AdviseNotEvaluated(ItemDecisions& item) {
    PushPeriod(cMinimumPeriod, s_childEvaluationPeriods);
    MessageLocation& location = item.location;
    if (item.isOrWas && !location.Has(Notation::cEverRelevant)) item.targeted = false;
    AdviceList& list = List();
    const uint32_t i = item.index;
    bool relevant = false;
    if ((item.subAction || item.newStyle) && !item.expired) {
        Applicability a;
        TakeApplicability(item, a);
        if (item.subAction && item.becameApplicable) {
            item.wouldBeRelevant = true;
            relevant = true;
            // The group turns relevant at once through its child. The index tests keep out an item
            // that is its own parent and a parent outside the list.
            const uint32_t parent = ParentAdviceListIndex();
            if (parent != i && parent < list.GetLength() && location.Has(Notation::cIncludeApplicability)) {
                MessageLocation& parentItem = list.Record(parent);
                parentItem.SetBecameApplicable(false);
                if (!parentItem.Has(Notation::cRelevant)) parentItem.SetRelevant(true, parent, 0);
            }
        }
    }
    list.EasyBackgroundAdvice(File(), i, relevant, cUnevaluatedFingerprint, item.groupHeader || item.parentGroup,
                              item.newStyle, item.targeted, item.failed, item.expired, item.applicable,
                              item.becameApplicable);
    // Relevance was not tested, so the target clause's result and fingerprint stand in for it.
    UpdateEligible(item.groupHeader, item.targeted, list[i], item.targetFingerprint);
}

// The order matters: failure and expiry read the targeted flag, the custom delay reads the failed
// flag, and the evaluation reads them all.
LineReceiver& EasyBackgroundReceiver::StartBody(uint32_t offset) {
    LineReceiver& body = AdviceListReceiver::StartBody(offset);
    ItemDecisions item = DescribeItem();
    RequireIndexMatchesHeader(item);
    CopyHeaderFlags(item);
    DecideTargeted(item);
    DecideFailed(item);
    item.customDelay =
        !item.failed && item.newStyle && Is(m_successCriteria.Text(), "CustomRelevance") && item.hasDelay;
    DecideExpired(item);
    // Starting values only; they are advised unchanged when applicability is not worked out in
    // this pass.
    item.applicable = item.location.Has(Notation::cApplicable);
    item.becameApplicable = item.location.Has(Notation::cBecameApplicable);
    if (IsEvaluatedNow(item))
        EvaluateItem(item, offset);
    else
        AdviseNotEvaluated(item);
    // Pushed last because the decisions above may change the value and DescribeItem must still
    // find the parent on top.
    s_wouldBeRelevant.push_back(item.wouldBeRelevant);
    return body;
}

void EasyBackgroundReceiver::ReceiveEnd(uint32_t offset) {
    // Undoes the pushes of StartBody. Popping an empty vector is undefined, hence the tests.
    if (!s_childEvaluationPeriods.empty()) s_childEvaluationPeriods.pop_back();
    if (!s_wouldBeRelevant.empty()) s_wouldBeRelevant.pop_back();
    AdviceListReceiver::ReceiveEnd(offset);
    // Publishes how far reading has come, through the reference shared with the owner.
    m_currentOffset = offset;
    const uint32_t i = AdviceListIndex();
    if (i < List().GetLength() && !List()[i].Has(Notation::cBeenReceived)) List().Record(i).SetBeenReceived();
}

// The hook is a pointer that may be null, in which case there is nothing to clear.
void EasyBackgroundReceiver::ClearInspectorCaches() {
    if (RawInspectorEvaluator::Clear_Inspector_Caches) RawInspectorEvaluator::Clear_Inspector_Caches(context);
}
