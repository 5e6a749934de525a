// StringGuardReceiver: the guard text protocol for expressions whose values
// are read as text (relevance substitution, the compliance interface): the
// same "(" A ")" "and(" B ")" joining on its own engine handle, but text the
// engine refuses passes the engine's exception on to the caller (after the
// receiver disabled itself), who turns it into a message. Closing only ends
// the text: the user coerces and reads the values through Handle().
// Building one clears the engine's caches. Owned by its caller; main thread
// only.
#pragma once

#include "evaluation/guards/GuardExpression.h"
#include "evaluation/guards/GuardResult.h"
#include "foundation/streams/DataReceiver.h"

class StringGuardReceiver : public DataReceiver {
public:
    using DataReceiver::Receive;

    // The engine must be bound; clears its caches (Clear_Inspector_Caches
    // with null).
    explicit StringGuardReceiver(InspectorContext* context) : StringGuardReceiver(context, true) {}
    ~StringGuardReceiver() override = default;

    // Each passes the engine's exception on, the receiver disabled.
    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    // Ends the text (once); passes the engine's exception on, disabled.
    void CloseExpression();
    // Back to the initial state; an engine error of the reset is swallowed
    // (the next text will fail visibly if the handle is broken); anything
    // else (an allocation failure) passes.
    virtual void Reset();

    InspectorExpression* Handle() const { return m_expression.Handle(); }
    bool Enabled() const { return m_expression.Enabled(); }
    bool Started() const { return m_expression.Started(); }

protected:
    StringGuardReceiver(InspectorContext* context, bool clearCaches);
    InspectorInterrupterPort* Interrupter() const { return m_expression.Interrupter(); }

private:
    GuardExpression m_expression;
    // Never set by the receiver; kept for the guard record's shape.
    GuardResult m_result;
};
