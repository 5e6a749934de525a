#include "evaluation/guards/GuardReceiver.h"

#include "evaluation/loading/RawInspectorEvaluator.h"

using R = RawInspectorEvaluator;

namespace {

// Refused text only disables the guard: it then tests false (not evaluated),
// and the engine's reason is of no use to anyone reading the guard. The
// engine's refusals are DebuggableExceptions; anything else (an allocation
// failure) is no refusal and passes.
template <typename Step>
void IgnoringRefusal(Step step) {
    try {
        step();
    } catch (const DebuggableException&) {
        // The expression disabled itself; Test reads it as not evaluated.
    }
}

}  // namespace

void GuardReceiver::Start() { IgnoringRefusal([&] { m_expression.StartClause(); }); }

void GuardReceiver::Receive(ConstData bytes) { IgnoringRefusal([&] { m_expression.Add(bytes); }); }

void GuardReceiver::ReceiveEnd() { IgnoringRefusal([&] { m_expression.EndClause(); }); }

void GuardReceiver::CloseExpression() { IgnoringRefusal([&] { m_expression.Close("boolean"); }); }

void GuardReceiver::Reset() {
    m_result = GuardResult();
    m_expression.Reset();
}

void GuardReceiver::Test() {
    CloseExpression();
    if (!m_expression.Enabled()) return;
    if (!m_expression.Started()) {
        m_result = GuardResult{true, false, cUnevaluatedFingerprint, true};
        return;
    }
    InspectionFingerprint fingerprint = {{0, 0, 0, 0}};
    bool relevant = true;
    try {
        // Every value is fetched, so that the fingerprint covers them all,
        // but only the first false one decides.
        for (const void* value = R::First_Value_Of_Inspector_Expression_With_Fingerprint(m_expression.Handle(),
                                                                                          &fingerprint);
             value; value = R::Next_Value_Of_Inspector_Expression_With_Fingerprint(m_expression.Handle(), &fingerprint)) {
            if (relevant && *static_cast<const uint8_t*>(value) == 0) relevant = false;
        }
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
        // An evaluation error keeps the previous result; the next pass
        // tries again.
        return;
    }
    m_result = GuardResult{relevant, false, fingerprint, true};
}

bool GuardReceiver::SeemsUnchanged(InspectionFingerprint fingerprint) {
    if (!m_expression.Started() || !m_expression.Enabled()) return false;
    try {
        return R::Inspector_Expression_Seems_Unchanged(m_expression.Handle(), fingerprint);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
        // Not knowing counts as changed: the guard is evaluated afresh.
        return false;
    }
}

void GuardReceiver::Test(GuardResult old) {
    CloseExpression();
    if (SeemsUnchanged(old.fingerprint)) {
        m_result = old;
        m_result.reused = true;
        return;
    }
    Test();
}
