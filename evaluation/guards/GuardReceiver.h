// GuardReceiver: joins the relevance clauses of one content item, masthead
// or action into one boolean expression on its own engine handle, evaluates
// it and keeps the result with the engine's fingerprint, so that a later
// pass can reuse the result while the engine says nothing it depends on has
// changed.
//
// Use: Reset; per clause Start, Receive..., ReceiveEnd; Test (with or
// without an old result); read Result(). Text the engine refuses disables
// the guard silently: it then tests false and its result says it was not
// evaluated. Evaluation errors (the engine's DebuggableExceptions) are
// swallowed and leave the result as it was; InspectorInterruption (and the
// run control's ControlAction) passes to the caller of Test, and so does
// anything that is no engine error (std::bad_alloc), from every operation.
// Owned by its caller; main thread only.
#pragma once

#include "evaluation/guards/GuardExpression.h"
#include "formats/mime/GuardReceiverBase.h"
#include "evaluation/guards/GuardResult.h"

class GuardReceiver : public GuardReceiverBase {
public:
    using GuardReceiverBase::Receive;

    // The engine must be bound; context is the evaluation context.
    explicit GuardReceiver(InspectorContext* context) : m_expression(context) {}
    ~GuardReceiver() override = default;

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    // Reset_Inspector_Expression and the initial state; when the engine
    // throws, the guard stays disabled and the exception passes.
    void Reset() override;
    void Test() override;
    bool Relevant() override { return m_result.relevant; }
    // Reuses old (marked reused) when the engine says its fingerprint seems
    // unchanged, without fetching values; otherwise Test().
    virtual void Test(GuardResult old);

    // Ends the text and coerces it to "boolean"; once.
    void CloseExpression();
    // False when not started or not enabled; else the engine's answer.
    bool SeemsUnchanged(InspectionFingerprint fingerprint);

    const GuardResult& Result() const { return m_result; }
    // False when the stored result is the reset value (disabled guard, or an
    // evaluation that failed): not the same as a guard that tested false.
    bool Evaluated() const { return m_result.evaluated; }
    bool Enabled() const { return m_expression.Enabled(); }

private:
    GuardExpression m_expression;
    GuardResult m_result;
};
