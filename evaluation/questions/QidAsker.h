// QidAsker: evaluates one numbered property question and writes its answer
// lines to an output line receiver. Each line is the question id, tags ("m"
// a list, "e" an error, "i" a type line), ": " and the text:
//   "7: v"          a singular value
//   "7m: " "7m: v"  a list's header line, then one line per value
//   "7e: None."     a singular question without a value
//   "7e: ..."       a value longer than the maximum (later values follow)
//   "7e: <message>" a failure, in the words of ExpressionMessageMaker
//   "7me: Inspector interrupted."  interrupted while a list's values came
// Values and messages go through OutputEncoded, so no byte of theirs can
// split or cut a line. No failure of the question is thrown to the caller:
// every engine error (a DebuggableException), interruptions included, and
// running out of memory (std::bad_alloc) become an "e" line. Owned by its
// user (Qider, the property manager); main thread only.
#pragma once

#include <cstdint>

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/streams/LineReceiver.h"

class QidAsker : public LineReceiver {
public:
    // The longest question id kept; a longer one is cut (SetId) or, in a
    // question text, makes the line ignored (Qider).
    static constexpr uint32_t cMaxIdLength = 40;

    // The engine must be bound; output is not owned. Values longer than
    // maximumValueLength are written as "...". With typeNames each answer
    // also gets an "i" line with the expression's type.
    QidAsker(LineReceiver& output, InspectorContext* context, uint32_t maximumValueLength, bool typeNames);

    // Error cleared, the guard reset.
    void Reset();
    // Reset, then the question text's opening; an engine refusal is kept
    // as the question's message.
    void Start(uint32_t position = 0) override;
    // Question text; an engine refusal is kept as the question's message.
    void Receive(ConstData text) override;
    // Line breaks are no part of a question.
    void ReceiveLineBreak(Range<uint32_t>) override {}
    // Evaluates the question and writes its answer lines.
    void ReceiveEnd(uint32_t position = 0) override;

    // The id of the next answer: as many bytes as fit (at most 40).
    void SetId(ConstData id);
    // The last answer's type (written with type names) began with "timed(".
    bool SawTimedValue() const { return m_sawTimedValue; }
    // The engine sleep accumulated by the guard's interrupter.
    TimeInterval SleepTime() const { return m_guard.SleepTime(); }

private:
    void Answer();
    // The type line (when asked for) and the value lines of a closed,
    // coerced expression; throws what the engine throws.
    void WriteValues(bool plural);
    // The id, the tags, ": ", then text as it stands and the line break.
    void WriteLine(ConstData tags, ConstData text);
    // The same with the text through OutputEncoded.
    void WriteEncodedLine(ConstData tags, ConstData text);
    ConstData ErrorTags(bool plural) const { return plural ? ConstData("me") : ConstData("e"); }

    quzGuardReceiver m_guard;
    byte m_messageArea[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker m_messages;
    LineReceiver& m_output;
    byte m_id[cMaxIdLength];
    uint32_t m_idLength = 0;
    bool m_error = false;
    bool m_sawTimedValue = false;
    uint32_t m_maximumValueLength;
    bool m_typeNames;
};
