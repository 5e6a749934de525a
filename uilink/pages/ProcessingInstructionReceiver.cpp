#include "uilink/pages/ProcessingInstructionReceiver.h"

#include <cstring>

#include "uilink/pages/ProcessingInstructionErrors.h"
#include "uilink/pages/ProcessingInstructionRegistry.h"

namespace {

const char cSyntaxErrorText[] = "&lt;Processing instruction syntax error.&gt;";
const char cUnclosedText[] = "&lt;Improperly formatted processing instructions.&gt;";

}  // namespace

void ProcessingInstructionReceiver::Start() {
    m_checkForQM = false;
    m_checkForGT = false;
    m_insideInstruction = false;
    m_instruction.clear();
    m_output.Start();
}

void ProcessingInstructionReceiver::RunInstruction() {
    try {
        ProcessingInstructionRegistry::The().RunEvaluator(m_instruction, m_output);
    } catch (const ProcessingInstructionSyntaxException&) {
        if (!m_tolerant) throw;
        m_output.Receive(ConstData(cSyntaxErrorText));
    }
    m_instruction.clear();
}

void ProcessingInstructionReceiver::Receive(ConstData data) {
    const byte* p = data.Start();
    const byte* end = data.End();
    if (p == end) return;

    if (m_checkForQM) {
        m_checkForQM = false;
        if (*p == '?') {
            m_insideInstruction = true;
            m_instruction.assign("<?");
            ++p;
        } else {
            m_output.Receive(ConstData("<"));
        }
    } else if (m_checkForGT) {
        m_checkForGT = false;
        if (*p == '>') {
            m_insideInstruction = false;
            m_instruction.append("?>");
            ++p;
            RunInstruction();
        } else {
            m_instruction.push_back('?');
        }
    }

    // p is the front of what is left. Outside an instruction the page is
    // searched for '<' with memchr, so long runs of text cost little, and
    // each run goes to the output in one piece; inside, for '?'.
    while (p < end) {
        if (!m_insideInstruction) {
            const byte* scan = p;
            const byte* lt = nullptr;
            for (;;) {
                lt = static_cast<const byte*>(std::memchr(scan, '<', static_cast<size_t>(end - scan)));
                if (!lt) {
                    m_output.Receive(ConstData(p, end));
                    return;
                }
                if (lt + 1 == end) {
                    if (lt > p) m_output.Receive(ConstData(p, lt));
                    m_checkForQM = true;
                    return;
                }
                if (lt[1] == '?') break;
                scan = lt + 1;
            }
            if (lt > p) m_output.Receive(ConstData(p, lt));
            m_insideInstruction = true;
            m_instruction.assign("<?");
            p = lt + 2;
            continue;
        }
        // Inside: the closing '?' must come at least two bytes after the
        // '<', which the collected "<?" already guarantees for every byte
        // scanned here.
        const byte* qm = static_cast<const byte*>(std::memchr(p, '?', static_cast<size_t>(end - p)));
        while (qm && qm + 1 < end && qm[1] != '>') {
            qm = static_cast<const byte*>(std::memchr(qm + 1, '?', static_cast<size_t>(end - qm - 1)));
        }
        if (!qm) {
            m_instruction.append(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
            return;
        }
        if (qm + 1 == end) {
            m_instruction.append(reinterpret_cast<const char*>(p), static_cast<size_t>(qm - p));
            m_checkForGT = true;
            return;
        }
        m_instruction.append(reinterpret_cast<const char*>(p), static_cast<size_t>(qm + 2 - p));
        m_insideInstruction = false;
        p = qm + 2;
        RunInstruction();
    }
}

void ProcessingInstructionReceiver::ReceiveEnd() {
    if (m_checkForQM) {
        m_checkForQM = false;
        m_output.Receive(ConstData("<"));
    }
    if (m_insideInstruction || m_checkForGT) {
        if (!m_tolerant) throw UnclosedProcessingInstructionException();
        m_insideInstruction = false;
        m_checkForGT = false;
        m_instruction.clear();
        m_output.Receive(ConstData(cUnclosedText));
    }
    m_output.ReceiveEnd();
}
