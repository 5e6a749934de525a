/*
 * Carries one question from text to answer lines. Text goes to m_guard, which holds the
 * expression, and ReceiveEnd runs Answer, which closes the expression, coerces it to string and
 * then walks its values. Engine steps run through TryExpressionStep with a handler that puts the
 * failure into words in m_messages; Answer later writes those words as an error line. SetId must
 * come before ReceiveEnd, because each line starts with the stored id.
 */
#include "evaluation/questions/QidAsker.h"

#include "evaluation/exceptions/ExpressionFailure.h"
#include "evaluation/questions/OutputEncoded.h"
#include "evaluation/loading/RawInspectorEvaluator.h"

using R = RawInspectorEvaluator;

QidAsker::QidAsker(LineReceiver& output, InspectorContext* context, uint32_t maximumValueLength, bool typeNames)
    : m_guard(context, false),
      m_messages(Data(m_messageArea, sizeof m_messageArea)),
      m_output(output),
      m_maximumValueLength(maximumValueLength),
      m_typeNames(typeNames) {}

void QidAsker::SetId(ConstData id) {
    // A 45-byte id keeps its first 40 bytes.
    m_idLength = id.Length() < cMaxIdLength ? id.Length() : cMaxIdLength;
    Data(m_id, cMaxIdLength) << id.Sub(0, m_idLength);
}

// Leaves the id alone, so Qider can call SetId before Start.
void QidAsker::Reset() {
    m_error = false;
    m_sawTimedValue = false;
    m_guard.Reset();
}

// The handler only stores the message and leaves m_error false; whether it is written depends on
// the Enabled() check in Answer.
void QidAsker::Start(uint32_t) {
    Reset();
    TryExpressionStep([&] { m_guard.Start(); }, [&] { m_messages.HandleParsingException(); });
}

void QidAsker::Receive(ConstData text) {
    TryExpressionStep([&] { m_guard.Receive(text); }, [&] { m_messages.HandleParsingException(); });
}

void QidAsker::WriteLine(ConstData tags, ConstData text) {
    m_output.Receive(ConstData(m_id, m_idLength));
    if (!tags.IsEmpty()) m_output.Receive(tags);
    m_output.Receive(": ");
    if (!text.IsEmpty()) m_output.Receive(text);
    m_output.ReceiveLineBreak(Range<uint32_t>{});
}

void QidAsker::WriteEncodedLine(ConstData tags, ConstData text) {
    m_output.Receive(ConstData(m_id, m_idLength));
    if (!tags.IsEmpty()) m_output.Receive(tags);
    m_output.Receive(": ");
    OutputEncoded(text, m_output);
    m_output.ReceiveLineBreak(Range<uint32_t>{});
}

void QidAsker::ReceiveEnd(uint32_t) {
    try {
        Answer();
    } catch (const DebuggableException&) {
        // Only the output itself can fail here (a full spill file, say); the
        // question has no further answer, and the next one goes on.
    }
}

void QidAsker::Answer() {
    const auto parsingFailed = [&] {
        m_error = true;
        m_messages.HandleParsingException();
    };
    TryExpressionStep([&] { m_guard.ReceiveEnd(); }, parsingFailed);
    // Plurality is not known yet, so the tag is "e" even for a list expression.
    if (!m_guard.Enabled()) {
        m_error = true;
        WriteEncodedLine("e", m_messages.Message());
        return;
    }

    bool plural = false;
    // Plurality is read before coercion, so a coercion failure of a list can still be tagged "me".
    TryExpressionStep(
        [&] {
            m_guard.CloseExpression();
            if (m_guard.Started()) plural = R::Is_Inspector_Expression_Plural(m_guard.Handle());
        },
        parsingFailed);
    // Skipped after a parsing failure, which keeps that first message from being replaced by a
    // coercion message.
    if (!m_error && m_guard.Started()) {
        TryExpressionStep([&] { R::Coerce_Inspector_Expression(m_guard.Handle(), "string", "string"); },
                          [&] {
                              m_error = true;
                              m_messages.HandleCoercionException();
                          });
    }
    // Written before the error test and the values, so an empty or failed list still has its
    // header: "7m: ", then perhaps "7me: ...".
    if (plural) WriteLine("m", ConstData());
    // Parsing and coercion messages quote the expression's own text (an
    // operator, a type): encoded like values, so they stay on their line.
    if (m_error) {
        WriteEncodedLine(ErrorTags(plural), m_messages.Message());
        return;
    }
    // No expression and no error: the question gets no answer line.
    if (!m_guard.Started()) return;

    // Lines written before a failure stay; the error line follows them.
    TryExpressionStep([&] { WriteValues(plural); },
                      [&] {
                          m_error = true;
                          m_messages.HandleEvaluationException();
                          WriteEncodedLine(ErrorTags(plural), m_messages.Message());
                      });
}

void QidAsker::WriteValues(bool plural) {
    const ConstData valueTags = plural ? ConstData("m") : ConstData();
    if (m_typeNames) {
        InspectorSpan type = {nullptr, nullptr};
        // The expression has already been coerced to string, so the type is asked for as it was
        // before.
        R::Precoercion_Type_Name_Of_Inspector_Expression(m_guard.Handle(), &type);
        const ConstData typeName(reinterpret_cast<const byte*>(type.begin), reinterpret_cast<const byte*>(type.end));
        m_sawTimedValue = typeName.Length() >= 6 && typeName.Sub(0, 6) == ConstData("timed(");
        WriteEncodedLine("i", typeName);
    }
    bool any = false;
    // The cast to InspectorStringValue below relies on the coercion to string done in Answer.
    for (const void* v = R::First_Value_Of_Inspector_Expression(m_guard.Handle()); v;
         v = R::Next_Value_Of_Inspector_Expression(m_guard.Handle())) {
        any = true;
        auto value = static_cast<const InspectorStringValue*>(v);
        // The maximum itself still fits: with 10, a 10-byte value is written and an 11-byte one
        // becomes "...". Either way it counts as a value, so "None." does not follow.
        if (value->length > m_maximumValueLength) {
            WriteLine(ErrorTags(plural), "...");
            continue;
        }
        WriteEncodedLine(valueTags, ConstData(value->bytes, value->length));
    }
    if (!any && !plural) WriteLine("e", "None.");
}
