#include "evaluation/guards/StringGuardReceiver.h"

#include "evaluation/loading/RawInspectorEvaluator.h"

StringGuardReceiver::StringGuardReceiver(InspectorContext* context, bool clearCaches) : m_expression(context) {
    if (clearCaches) RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
}

void StringGuardReceiver::Start() { m_expression.StartClause(); }

void StringGuardReceiver::Receive(ConstData bytes) { m_expression.Add(bytes); }

void StringGuardReceiver::ReceiveEnd() { m_expression.EndClause(); }

void StringGuardReceiver::CloseExpression() { m_expression.Close(nullptr); }

void StringGuardReceiver::Reset() {
    try {
        m_expression.Reset();
    } catch (const DebuggableException&) {
        // The initial state all the same; a broken handle shows as a failing
        // expression later, with its message.
        m_expression.SetInitialState();
    }
}
