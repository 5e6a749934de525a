// The content-file reader on arbitrary bytes: the nesting walk
// (DigestReceiver through AdviceMaker) with the leaf-part reader the merge
// receivers attach to multipart/related items. The same bytes fed whole and
// in pieces cut at points taken from the input must give the same events,
// and every message that starts must end.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "evaluation/readers/LeafContentFiller.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

namespace {

class Tracer : public DigestReceiver {
public:
    std::string trace;
    uint32_t open = 0;

    void Start(uint32_t offset) override {
        DigestReceiver::Start(offset);
        ++open;
        trace += "S" + std::to_string(offset);
    }
    LineReceiver& StartBody(uint32_t offset) override {
        LineReceiver& body = DigestReceiver::StartBody(offset);
        trace += "B" + std::to_string(offset) + (Ignoring() ? "l" : "c") + std::to_string(CurrentType().Code());
        if (!Ignoring() || CurrentType().Code() != MIMEType::cMultipartRelated) return body;
        m_filler = std::make_unique<LeafContentFiller>(CurrentType(), ContentType().Boundary());
        return m_filler->StartBody(offset);
    }
    void ReceiveEnd(uint32_t offset) override {
        DigestReceiver::ReceiveEnd(offset);
        if (open == 0) abort();  // an end without its start
        --open;
        trace += "E" + std::to_string(offset);
        if (m_filler) {
            trace += "F" + std::to_string(m_filler->ScriptParts()) + (m_filler->HasActionPart() ? "a" : "") +
                     (m_filler->HasTemplatePart() ? "t" : "");
            m_filler.reset();
        }
    }

private:
    std::unique_ptr<LeafContentFiller> m_filler;
};

// The trace of one reading; "!" and the exception's name when it failed.
std::string Read(ConstData input, uint32_t cut) {
    Tracer tracer;
    AdviceMaker maker(tracer);
    try {
        maker.StartFile();
        if (cut == 0) {
            maker.Receive(input);
        } else {
            for (uint32_t at = 0; at < input.Length(); at += cut) {
                const uint32_t length = input.Length() - at < cut ? input.Length() - at : cut;
                maker.Receive(ConstData(input.Start() + at, length));
            }
        }
        maker.EndFile();
        if (tracer.open != 0) abort();  // a message that never ended
    } catch (const DebuggableException& e) {
        tracer.trace += std::string("!") + e.what();
    }
    return tracer.trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    const std::string whole = Read(input, 0);
    const uint32_t cut = 1 + data[0] % 61;
    if (Read(input, cut) != whole) abort();
    return 0;
}
