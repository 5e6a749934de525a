// ActionGroupHeaderSet: the group headers of one 7.0-format action or action
// group, the scheduling and user-interface settings carried as header fields
// of the content item itself (ActionGroupHeaderSetMaker fills it). Each
// known header has one field of one kind: a number (unsigned 32 bits, 0 when
// absent), a text (at most the first 32 bytes of the value; a longer value is
// cut without error) or a string (the whole value). The two limits also
// record whether their value read as a number. Besides the fields the set
// caches the parsed retry delay. A plain value owned by its holder (the
// relevant-action list keeps one per action); one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/TokenTable.h"
#include "foundation/time/TimeInterval.h"

class ActionGroupHeaderSet {
public:
    static constexpr uint32_t cTextCapacity = 32;

    // The code of each header name; cOtherHeader for every other name.
    enum Header : uint32_t {
        cActivationConstraint = 0,          // "action-activation-constraint", string
        cRetryLimit = 1,                    // "action-retry-limit", number
        cTryLimit = 2,                      // "action-try-limit", number
        cAllowPostponeSeconds = 3,          // "action-ui-allow-postpone-seconds", number
        cAutorunSeconds = 4,                // "action-ui-autorun-seconds", number
        cShutdownAllowCancel = 5,           // "post-action-ui-shutdown-allow-cancel", number
        cShutdownPostponeSeconds = 6,       // "post-action-ui-shutdown-postpone-seconds", number
        cDistributionPeriod = 7,            // "action-distribution-period", number (minutes)
        cRetryDelay = 8,                    // "action-retry-delay", text
        cStartTime = 9,                     // "action-start-time", text
        cComponentType = 10,                // "x-action-component-type", text
        cActiveUserRequirement = 11,        // "action-active-user-requirement", text
        cTimeRange = 12,                    // "action-time-range", text
        cDayOfWeekConstraint = 13,          // "action-day-of-week-constraint", text
        cUI1 = 14,                          // "action-ui-1", text
        cPostActionShutdown = 15,           // "post-action-shutdown", text
        cMessageTitle = 16,                 // "action-ui-message-title", string
        cMessageText = 17,                  // "action-ui-message-text", string
        cProgressTitle = 18,                // "action-ui-progress-title", string
        cProgressText = 19,                 // "action-ui-progress-text", string
        cPostActionMessageTitle = 20,       // "post-action-ui-message-title", string
        cPostActionMessageText = 21,        // "post-action-ui-message-text", string
        cMinimumRequiredClientVersion = 22, // "x-tavrel-minimum-required-client-version", text
        cOfferCategory = 23,                // "offer-ui-category", string
        cOfferHtml = 24,                    // "offer-ui-html", string
        cEndUserGroup = 25,                 // "action-ui-end-user-group", string
        cUIName = 26,                       // "action-ui-name", string
        cRemoteConsoles = 27,               // "action-ui-remote-consoles", number
        cShortDescription = 28,             // "action-ui-short-description", string
        cRequestSave = 29,                  // "action-ui-request-save", number
        cDeadlineToRun = 30,                // "action-ui-deadline-to-run", text
        cConfirmationMessage = 31,          // "action-ui-confirmation-message", string
        cTrivialAction = 32,                // "trivial-action", number
        cLockingExempt = 33,                // "locking-exempt", string
        cOtherHeader = 34,
    };
    static constexpr uint32_t cHeaderCount = cOtherHeader;

    enum class Kind : uint8_t { cNumber, cText, cString, cNone };

    // The 34 lower-case names in byte order with their codes; cOtherHeader
    // for a name not in it.
    static const TokenTable<Header>& Names();
    // The kind of a header's field; cNone for cOtherHeader and beyond.
    static Kind KindOf(Header header);

    // The exact retry-delay text of the reboot form.
    static ConstData AfterRebootText() { return "after reboot"; }

    // Every field empty or 0, both valid flags false, no retry delay computed.
    void Clear();

    // A field's value; a header of another kind reads as 0 or empty.
    uint32_t Number(Header header) const;
    ConstData Text(Header header) const;
    const std::string& String(Header header) const;
    // Whether "action-retry-limit" (cRetryLimit) or "action-try-limit"
    // (cTryLimit) read as a number; false for every other header.
    bool Valid(Header header) const;

    // Writers of the fields; a header of another kind is left alone. A text
    // keeps its first 32 bytes. A new retry-delay text forgets the computed
    // retry delay.
    void SetNumber(Header header, uint32_t value);
    void SetText(Header header, ConstData value);
    void SetString(Header header, std::string value);
    void SetValid(Header header, bool valid);

    // True when the retry-delay text is exactly "after reboot" (bytes, case
    // included).
    bool ActionRetryDelayIsAfterReboot() const;
    // The retry delay: once computed, the stored value; 0 (not stored) for an
    // empty retry-delay text or the reboot form; otherwise the text read by
    // ActionRetryPeriodMaker, stored as computed.
    TimeInterval ActionRetryDelay() const;

private:
    static constexpr uint32_t cNumberCount = 10;
    static constexpr uint32_t cTextCount = 10;
    static constexpr uint32_t cStringCount = 14;

    struct TextValue {
        std::array<unsigned char, cTextCapacity> bytes{};
        uint32_t length = 0;
    };

    std::array<uint32_t, cNumberCount> m_numbers{};
    std::array<TextValue, cTextCount> m_texts{};
    std::array<std::string, cStringCount> m_strings{};
    bool m_retryLimitValid = false;
    bool m_tryLimitValid = false;
    // The parsed retry delay, computed on first use by readers of a const set.
    mutable TimeInterval m_retryDelay;
    mutable bool m_retryDelayComputed = false;
};
