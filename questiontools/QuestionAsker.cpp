#include "questiontools/QuestionAsker.h"

#include <cstdio>

#include "evaluation/exceptions/ExpressionFailure.h"
#include "evaluation/questions/OutputEncoded.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/errors/DebuggableException.h"

using R = RawInspectorEvaluator;

QuestionAsker& QuestionAsker::operator()(LineReceiver& output, quzGuardReceiver& guard,
                                         ExpressionMessageMaker& messages, bool showErrors, bool showTiming,
                                         bool evaluate, bool showType) {
    m_output = &output;
    m_guard = &guard;
    m_messages = &messages;
    m_showErrors = showErrors;
    m_showTiming = showTiming;
    m_evaluate = evaluate;
    m_showType = showType;
    return *this;
}

void QuestionAsker::Reset() {
    m_failed = false;
    m_messages->Reset();
    m_guard->Reset();
}

void QuestionAsker::Start(uint32_t) {
    Reset();
    // The clock starts with the question's first text: the interactive
    // console starts a question at its prompt, and the time the user takes
    // to type is no part of the evaluation.
    m_timer.Reset();
    TryExpressionStep([&] { m_guard->Start(); }, [&] { m_messages->HandleParsingException(); });
}

void QuestionAsker::Receive(ConstData text) {
    if (m_showTiming && !m_timer.Running()) m_timer.Start();
    TryExpressionStep([&] { m_guard->Receive(text); }, [&] { m_messages->HandleParsingException(); });
    if (m_echo) m_output->Receive(text);
}

void QuestionAsker::WriteLine(ConstData tag, ConstData text) {
    m_output->Receive(tag);
    OutputEncoded(text, *m_output);
    LineBreak();
}

void QuestionAsker::WriteError() {
    if (m_showErrors) WriteLine("E: ", m_messages->Message());
}

void QuestionAsker::ReceiveEnd(uint32_t) {
    if (m_showTiming && !m_timer.Running()) m_timer.Start();
    if (m_echo) LineBreak();
    Answer();
}

void QuestionAsker::Answer() {
    const auto parsingFailed = [&] {
        m_failed = true;
        m_messages->HandleParsingException();
    };
    TryExpressionStep([&] { m_guard->ReceiveEnd(); }, parsingFailed);
    if (!m_evaluate) return;
    if (!m_guard->Enabled()) {
        m_failed = true;
        WriteError();
        LineBreak();
        return;
    }
    TryExpressionStep([&] { m_guard->CloseExpression(); }, parsingFailed);
    if (!m_failed && m_guard->Started()) {
        TryExpressionStep([&] { R::Coerce_Inspector_Expression(m_guard->Handle(), "string", "string"); },
                          [&] {
                              m_failed = true;
                              m_messages->HandleCoercionException();
                          });
    }
    if (m_failed) {
        WriteError();
        LineBreak();
        return;
    }
    if (!m_guard->Started()) return;
    TryExpressionStep(
        [&] {
            for (const void* v = R::First_Value_Of_Inspector_Expression(m_guard->Handle()); v;
                 v = R::Next_Value_Of_Inspector_Expression(m_guard->Handle())) {
                auto value = static_cast<const InspectorStringValue*>(v);
                WriteLine("A: ", ConstData(value->bytes, value->length));
            }
        },
        [&] {
            m_failed = true;
            m_messages->HandleEvaluationException();
            WriteError();
        });
    if (m_showTiming) {
        m_timer.Stop();
        char digits[24];
        const int length = std::snprintf(digits, sizeof digits, "%lld",
                                         static_cast<long long>(m_timer.ElapsedTime().Microseconds()));
        m_output->Receive("T: ");
        m_output->Receive(ConstData(digits, static_cast<uint32_t>(length)));
        LineBreak();
    }
    if (m_showType) {
        InspectorSpan type = {nullptr, nullptr};
        try {
            R::Precoercion_Type_Name_Of_Inspector_Expression(m_guard->Handle(), &type);
        } catch (const DebuggableException&) {
            type = {nullptr, nullptr};
        }
        WriteLine("I: ", ConstData(reinterpret_cast<const byte*>(type.begin), reinterpret_cast<const byte*>(type.end)));
    }
    LineBreak();
}
