// GuardExpression: the text protocol the guard receivers share over one
// engine expression handle: clauses joined as "(" A ")" "and(" B ")" ...,
// the enabled/started/closed state, and the interrupter facet of the
// context. Every engine exception clears enabled and passes on; each
// receiver decides whether to swallow it. Owns the handle from construction
// to destruction. Main thread only.
#pragma once

#include "engine/EngineInterface.h"
#include "evaluation/InspectorInterrupterPort.h"
#include "foundation/bytes/ConstData.h"

class GuardExpression {
public:
    // Creates the expression on the context (the engine must be bound) and
    // finds its InspectorInterrupterPort facet (null when it has none).
    explicit GuardExpression(InspectorContext* context);
    ~GuardExpression();
    GuardExpression(const GuardExpression&) = delete;
    GuardExpression& operator=(const GuardExpression&) = delete;

    // Ignored once closed. The first clause starts the interrupter's
    // too-soon timer and sends "("; later ones send "and(".
    void StartClause();
    // When enabled and not closed: the bytes to the engine.
    void Add(ConstData bytes);
    // When enabled and not closed: ")".
    void EndClause();
    // Only when not closed, started and enabled: ends the text, then
    // coerces to coercion (given twice) unless it is null; marks closed.
    void Close(const char* coercion);
    // Reset_Inspector_Expression, then the initial state. When the engine
    // throws: disabled, started and closed (nothing more reaches the
    // engine), and the exception passes.
    void Reset();
    // The initial state without asking the engine.
    void SetInitialState();

    InspectorExpression* Handle() const { return m_handle; }
    InspectorInterrupterPort* Interrupter() const { return m_interrupter; }
    bool Enabled() const { return m_enabled; }
    bool Started() const { return m_started; }
    bool Closed() const { return m_closed; }

private:
    InspectorExpression* m_handle;
    InspectorInterrupterPort* m_interrupter;
    bool m_enabled = true;
    bool m_started = false;
    bool m_closed = false;
};
