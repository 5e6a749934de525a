#include "actions/items/ActionGroupHeaderSet.h"

#include <utility>

#include "actions/items/ActionRetryPeriodMaker.h"

namespace {

using Set = ActionGroupHeaderSet;
using Kind = Set::Kind;

// Sorted in byte order of the names, searched by bisection.
constexpr TokenTableAssociation<Set::Header> cNameRows[] = {
    {"action-activation-constraint", Set::cActivationConstraint},
    {"action-active-user-requirement", Set::cActiveUserRequirement},
    {"action-day-of-week-constraint", Set::cDayOfWeekConstraint},
    {"action-distribution-period", Set::cDistributionPeriod},
    {"action-retry-delay", Set::cRetryDelay},
    {"action-retry-limit", Set::cRetryLimit},
    {"action-start-time", Set::cStartTime},
    {"action-time-range", Set::cTimeRange},
    {"action-try-limit", Set::cTryLimit},
    {"action-ui-1", Set::cUI1},
    {"action-ui-allow-postpone-seconds", Set::cAllowPostponeSeconds},
    {"action-ui-autorun-seconds", Set::cAutorunSeconds},
    {"action-ui-confirmation-message", Set::cConfirmationMessage},
    {"action-ui-deadline-to-run", Set::cDeadlineToRun},
    {"action-ui-end-user-group", Set::cEndUserGroup},
    {"action-ui-message-text", Set::cMessageText},
    {"action-ui-message-title", Set::cMessageTitle},
    {"action-ui-name", Set::cUIName},
    {"action-ui-progress-text", Set::cProgressText},
    {"action-ui-progress-title", Set::cProgressTitle},
    {"action-ui-remote-consoles", Set::cRemoteConsoles},
    {"action-ui-request-save", Set::cRequestSave},
    {"action-ui-short-description", Set::cShortDescription},
    {"locking-exempt", Set::cLockingExempt},
    {"offer-ui-category", Set::cOfferCategory},
    {"offer-ui-html", Set::cOfferHtml},
    {"post-action-shutdown", Set::cPostActionShutdown},
    {"post-action-ui-message-text", Set::cPostActionMessageText},
    {"post-action-ui-message-title", Set::cPostActionMessageTitle},
    {"post-action-ui-shutdown-allow-cancel", Set::cShutdownAllowCancel},
    {"post-action-ui-shutdown-postpone-seconds", Set::cShutdownPostponeSeconds},
    {"trivial-action", Set::cTrivialAction},
    {"x-action-component-type", Set::cComponentType},
    {"x-tavrel-minimum-required-client-version", Set::cMinimumRequiredClientVersion},
    {nullptr, Set::cOtherHeader},
};
constexpr TokenTable<Set::Header> cNames(cNameRows);
static_assert(TokenTable<Set::Header>::Count(cNameRows) == Set::cHeaderCount, "one row per header");

// The kind of each header, by code.
constexpr Kind cKinds[Set::cHeaderCount] = {
    Kind::cString,  // activation constraint
    Kind::cNumber,  // retry limit
    Kind::cNumber,  // try limit
    Kind::cNumber,  // allow postpone seconds
    Kind::cNumber,  // autorun seconds
    Kind::cNumber,  // shutdown allow cancel
    Kind::cNumber,  // shutdown postpone seconds
    Kind::cNumber,  // distribution period
    Kind::cText,    // retry delay
    Kind::cText,    // start time
    Kind::cText,    // component type
    Kind::cText,    // active user requirement
    Kind::cText,    // time range
    Kind::cText,    // day of week
    Kind::cText,    // ui-1
    Kind::cText,    // post-action shutdown
    Kind::cString,  // message title
    Kind::cString,  // message text
    Kind::cString,  // progress title
    Kind::cString,  // progress text
    Kind::cString,  // post-action message title
    Kind::cString,  // post-action message text
    Kind::cText,    // minimum required client version
    Kind::cString,  // offer category
    Kind::cString,  // offer html
    Kind::cString,  // end-user group
    Kind::cString,  // ui name
    Kind::cNumber,  // remote consoles
    Kind::cString,  // short description
    Kind::cNumber,  // request save
    Kind::cText,    // deadline to run
    Kind::cString,  // confirmation message
    Kind::cNumber,  // trivial action
    Kind::cString,  // locking exempt
};

// Each field's place among the fields of its kind: the count of headers of
// that kind before it.
constexpr std::array<uint32_t, Set::cHeaderCount> MakeSlots() {
    std::array<uint32_t, Set::cHeaderCount> slots{};
    for (uint32_t code = 0; code < Set::cHeaderCount; ++code) {
        for (uint32_t before = 0; before < code; ++before) {
            if (cKinds[before] == cKinds[code]) ++slots[code];
        }
    }
    return slots;
}
constexpr std::array<uint32_t, Set::cHeaderCount> cSlots = MakeSlots();

constexpr uint32_t CountOf(Kind kind) {
    uint32_t count = 0;
    for (Kind each : cKinds) {
        if (each == kind) ++count;
    }
    return count;
}

bool Is(Set::Header header, Kind kind) { return header < Set::cHeaderCount && cKinds[header] == kind; }

}  // namespace

static_assert(CountOf(Kind::cNumber) == 10 && CountOf(Kind::cText) == 10 && CountOf(Kind::cString) == 14,
              "the slot arrays have one entry per field of their kind");

const TokenTable<ActionGroupHeaderSet::Header>& ActionGroupHeaderSet::Names() { return cNames; }

ActionGroupHeaderSet::Kind ActionGroupHeaderSet::KindOf(Header header) {
    return header < cHeaderCount ? cKinds[header] : Kind::cNone;
}

void ActionGroupHeaderSet::Clear() { *this = ActionGroupHeaderSet(); }

uint32_t ActionGroupHeaderSet::Number(Header header) const {
    return Is(header, Kind::cNumber) ? m_numbers[cSlots[header]] : 0;
}

ConstData ActionGroupHeaderSet::Text(Header header) const {
    if (!Is(header, Kind::cText)) return ConstData();
    const TextValue& text = m_texts[cSlots[header]];
    return ConstData(text.bytes.data(), text.length);
}

const std::string& ActionGroupHeaderSet::String(Header header) const {
    static const std::string empty;
    return Is(header, Kind::cString) ? m_strings[cSlots[header]] : empty;
}

bool ActionGroupHeaderSet::Valid(Header header) const {
    if (header == cRetryLimit) return m_retryLimitValid;
    if (header == cTryLimit) return m_tryLimitValid;
    return false;
}

void ActionGroupHeaderSet::SetNumber(Header header, uint32_t value) {
    if (Is(header, Kind::cNumber)) m_numbers[cSlots[header]] = value;
}

void ActionGroupHeaderSet::SetText(Header header, ConstData value) {
    if (!Is(header, Kind::cText)) return;
    TextValue& text = m_texts[cSlots[header]];
    const ConstData rest = value >> Data(text.bytes.data(), cTextCapacity);
    text.length = value.Length() - rest.Length();
    if (header == cRetryDelay) m_retryDelayComputed = false;
}

void ActionGroupHeaderSet::SetString(Header header, std::string value) {
    if (Is(header, Kind::cString)) m_strings[cSlots[header]] = std::move(value);
}

void ActionGroupHeaderSet::SetValid(Header header, bool valid) {
    if (header == cRetryLimit) m_retryLimitValid = valid;
    if (header == cTryLimit) m_tryLimitValid = valid;
}

bool ActionGroupHeaderSet::ActionRetryDelayIsAfterReboot() const { return Text(cRetryDelay) == AfterRebootText(); }

TimeInterval ActionGroupHeaderSet::ActionRetryDelay() const {
    if (m_retryDelayComputed) return m_retryDelay;
    const ConstData text = Text(cRetryDelay);
    if (text.IsEmpty() || ActionRetryDelayIsAfterReboot()) return TimeInterval();
    ActionRetryPeriodMaker maker;
    StartReceiveAndEnd(maker(m_retryDelay), text);
    m_retryDelayComputed = true;
    return m_retryDelay;
}
