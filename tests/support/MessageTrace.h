// Test receivers of the MIME readers that write every event they get into
// one trace text, so that two runs over the same bytes can be compared whole.
// Pieces of one line or one value are joined before they are written, so a
// trace does not depend on how the input was cut. Owned by the test; one
// thread.
#pragma once

#include <string>

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/MessageReceiver.h"

namespace testsupport {

// Passes single lines only: a run of whole lines reaching it is cut by the
// base class, so the receiver behind it sees the plain path, the oracle of
// the readers that take runs.
class PlainLines : public LineReceiver {
public:
    explicit PlainLines(LineReceiver& next) : m_next(next) {}
    void Start(uint32_t position) override { m_next.Start(position); }
    void Receive(ConstData text) override { m_next.Receive(text); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override { m_next.ReceiveLineBreak(lineBreak); }
    void ReceiveEnd(uint32_t position) override { m_next.ReceiveEnd(position); }

private:
    LineReceiver& m_next;
};

// Lines as "[text]" and breaks as "/b-e", between "start(p)" and "end(p)".
class TraceLineReceiver : public LineReceiver {
public:
    explicit TraceLineReceiver(std::string& trace) : m_trace(trace) {}
    void Start(uint32_t position) override { m_trace += "start(" + std::to_string(position) + ")"; }
    void Receive(ConstData text) override { m_line += MakeString(text); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        FlushLine();
        m_trace += "/" + std::to_string(lineBreak.begin) + "-" + std::to_string(lineBreak.end);
    }
    void ReceiveEnd(uint32_t position) override {
        FlushLine();
        m_trace += "end(" + std::to_string(position) + ")";
    }

private:
    void FlushLine() {
        if (m_line.empty()) return;
        m_trace += "[" + m_line + "]";
        m_line.clear();
    }
    std::string& m_trace;
    std::string m_line;
};

// A value as "=<value>" between "<" and ">".
class TraceValueReceiver : public DataReceiver {
public:
    explicit TraceValueReceiver(std::string& trace) : m_trace(trace) {}
    using DataReceiver::Receive;
    void Start() override { m_trace += "<"; }
    void Receive(ConstData data) override { m_value += MakeString(data); }
    void ReceiveEnd() override {
        m_trace += m_value + ">";
        m_value.clear();
    }

private:
    std::string& m_trace;
    std::string m_value;
};

// The whole message: "S(p) F(p,name)<value> EF(p) B(p) start(p)...end(p) E(p)".
class TraceMessageReceiver : public MessageReceiver {
public:
    void Start(uint32_t position) override { trace += "S(" + std::to_string(position) + ") "; }
    DataReceiver& StartField(uint32_t position, ConstData name) override {
        trace += "F(" + std::to_string(position) + "," + MakeString(name) + ")";
        return m_value;
    }
    void EndField(uint32_t position) override { trace += " EF(" + std::to_string(position) + ") "; }
    LineReceiver& StartBody(uint32_t position) override {
        trace += "B(" + std::to_string(position) + ") ";
        return m_body;
    }
    void ReceiveEnd(uint32_t position) override { trace += " E(" + std::to_string(position) + ")"; }

    std::string trace;

private:
    TraceValueReceiver m_value{trace};
    TraceLineReceiver m_body{trace};
};

}  // namespace testsupport
