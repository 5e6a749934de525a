// RelevantMessage: one item's relevance now, outside the background walk.
// It re-reads the item's header from its content file, evaluates its guards
// with the decisions of background evaluation (without periods, resume
// points or side-lining), requires every enclosing message to be relevant
// too, and keeps the outcome in its fields; the index is not changed (the
// caller applies the outcome, e.g. through AdviceList::UpdateRelevance).
// Main thread only; it may run between slices of the walk.
//
// File errors and malformed MIME while re-reading pass to the caller (the
// evaluation context restored and the file closed); so do engine
// exceptions from a guard test.
#pragma once

#include <cstdint>

#include "evaluation/guards/GuardResult.h"
#include "formats/mime/MIMEType.h"

class MessageLocation;

class RelevantMessage {
public:
    // Evaluates at once.
    RelevantMessage(uint32_t index, const MessageLocation& location);

    // Called by the field receiver when the header is done.
    void AdviceStart(const GuardResult& result, uint32_t bodyOffset, bool targeted, bool failed, bool expired,
                     bool hasDelay, bool runToCompletion, bool continueOnError, bool applicable,
                     bool becameApplicable, bool subAction, bool clearChildApplicability);
    void AdviceEnd() { m_reading = false; }
    bool Reading() const { return m_reading; }

    const GuardResult& Result() const { return m_result; }
    bool Relevant() const { return m_result.relevant; }
    bool Targeted() const { return m_targeted; }
    bool Failed() const { return m_failed; }
    bool Expired() const { return m_expired; }
    bool HasDelay() const { return m_hasDelay; }
    bool RunToCompletion() const { return m_runToCompletion; }
    bool ContinueOnError() const { return m_continueOnError; }
    bool Applicable() const { return m_applicable; }
    bool BecameApplicable() const { return m_becameApplicable; }
    bool SubAction() const { return m_subAction; }
    bool ClearChildApplicability() const { return m_clearChildApplicability; }
    uint32_t BodyOffset() const { return m_bodyOffset; }
    uint32_t Index() const { return m_index; }
    const MessageLocation& Location() const { return *m_location; }

private:
    RelevantMessage(uint32_t index, const MessageLocation& location, bool checkAncestors);
    void Evaluate(bool checkAncestors);
    void ReadHeader();

    GuardResult m_result;
    bool m_reading = true;
    bool m_targeted;
    bool m_failed;
    bool m_expired;
    bool m_hasDelay = false;
    bool m_runToCompletion = false;
    bool m_continueOnError = true;
    bool m_applicable = false;
    bool m_becameApplicable = false;
    bool m_subAction = false;
    bool m_clearChildApplicability = false;
    const MessageLocation* m_location;
    uint32_t m_bodyOffset = 0;
    uint32_t m_index;
};
