#include "evaluation/guards/GuardExpression.h"

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/containers/ScopeExit.h"

using R = RawInspectorEvaluator;

GuardExpression::GuardExpression(InspectorContext* context)
    : m_handle(R::Create_New_Inspector_Expression(context)),
      m_interrupter(dynamic_cast<InspectorInterrupterPort*>(context)) {}

GuardExpression::~GuardExpression() { R::Delete_Inspector_Expression(m_handle); }

void GuardExpression::StartClause() {
    if (m_closed) return;
    if (m_started) {
        Add("and(");
        return;
    }
    if (m_interrupter) m_interrupter->StartTooSoonTimer();
    m_started = true;
    Add("(");
}

void GuardExpression::Add(ConstData bytes) {
    // After the text was ended nothing more belongs to it until Reset.
    if (!m_enabled || m_closed) return;
    // Text the engine refused leaves the expression unusable until Reset.
    ScopeExit disable([this] { m_enabled = false; });
    R::Add_Text_To_Inspector_Expression(m_handle, bytes.Chars(), bytes.Length());
    disable.Release();
}

void GuardExpression::EndClause() { Add(")"); }

void GuardExpression::Close(const char* coercion) {
    if (m_closed || !m_started || !m_enabled) return;
    ScopeExit disable([this] { m_enabled = false; });
    R::End_Text_Of_Inspector_Expression(m_handle);
    if (coercion) R::Coerce_Inspector_Expression(m_handle, coercion, coercion);
    disable.Release();
    m_closed = true;
}

void GuardExpression::SetInitialState() {
    m_enabled = true;
    m_started = false;
    m_closed = false;
}

void GuardExpression::Reset() {
    // A handle the engine could not reset takes no more text.
    ScopeExit disable([this] {
        m_enabled = false;
        m_started = true;
        m_closed = true;
    });
    R::Reset_Inspector_Expression(m_handle);
    disable.Release();
    SetInitialState();
}
