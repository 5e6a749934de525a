// QuestionAsker: evaluates one question of a question document and writes
// its answer lines to an output line receiver: the question text itself
// (when echoing), then one "A: " line per value, an "E: " line when the
// question failed (parsing, coercion or evaluation, in the words of the
// ExpressionMessageMaker), "T: " with the evaluation time in microseconds,
// "I: " with the type name before coercion, and an empty line. Values and
// messages go through OutputEncoded. No failure of the question reaches the
// caller: engine errors and running out of memory (std::bad_alloc) alike
// become its "E: " line.
// Bound to its output, guard and message maker (none owned) by operator();
// reused for every question of a document. Main thread only.
#pragma once

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/streams/LineReceiver.h"
#include "foundation/time/Stopwatch.h"

class QuestionAsker : public LineReceiver {
public:
    // The timing of -t runs on the process's clock (TimeMark::Now).
    QuestionAsker() = default;

    // Binds and returns the asker; the flags stay until the next binding.
    QuestionAsker& operator()(LineReceiver& output, quzGuardReceiver& guard, ExpressionMessageMaker& messages,
                              bool showErrors, bool showTiming, bool evaluate, bool showType);

    // The question text is copied to the output (on by default; the
    // interactive console, whose terminal shows the typed text, turns it off).
    void SetEcho(bool echo) { m_echo = echo; }

    // Failure cleared, the guard reset.
    void Reset();
    // Reset, the timer started, the question's opening given to the guard.
    void Start(uint32_t position = 0) override;
    // Question text for the guard (and the echo).
    void Receive(ConstData text) override;
    // Line breaks are no part of a question.
    void ReceiveLineBreak(Range<uint32_t>) override {}
    // Evaluates the question and writes its answer lines.
    void ReceiveEnd(uint32_t position = 0) override;

private:
    void Answer();
    void WriteLine(ConstData tag, ConstData encodedText);
    void WriteError();
    void LineBreak() { m_output->ReceiveLineBreak(Range<uint32_t>{}); }

    LineReceiver* m_output = &LineReceiver::ignore;
    quzGuardReceiver* m_guard = nullptr;
    ExpressionMessageMaker* m_messages = nullptr;
    Stopwatch m_timer;
    bool m_failed = false;
    bool m_showErrors = false;
    bool m_showTiming = false;
    bool m_evaluate = true;
    bool m_showType = false;
    bool m_echo = true;
};
