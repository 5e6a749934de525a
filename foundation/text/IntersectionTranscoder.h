// IntersectionTranscoder<Out, In>: for encodings whose every valid text is
// already valid Out text byte for byte (US-ASCII into UTF-8). Each chunk is
// tested first: a unit outside In (0x80 or above) throws InvalidTextEncoding
// and nothing of that chunk is passed on; otherwise the chunk goes on
// unchanged in one Receive, an empty chunk too. Nothing is ever held.
// Belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/text/TextEncoding.h"
#include "foundation/text/UTextReceiver.h"

template <typename Out, typename In>
class IntersectionTranscoder : public UTextReceiver<In> {
public:
    using InUnit = typename In::Unit;
    using OutUnit = typename Out::Unit;
    static_assert(sizeof(InUnit) == 1 && sizeof(OutUnit) == 1, "byte encodings only");

    IntersectionTranscoder() = default;
    explicit IntersectionTranscoder(UTextReceiver<Out>& downstream) : m_downstream(&downstream) {}
    IntersectionTranscoder(const IntersectionTranscoder&) = delete;
    IntersectionTranscoder& operator=(const IntersectionTranscoder&) = delete;

    UTextReceiver<In>& operator()(UTextReceiver<Out>& downstream) {
        m_downstream = &downstream;
        return *this;
    }
    void SetDownstream(UTextReceiver<Out>* downstream) { m_downstream = downstream; }
    UTextReceiver<Out>* Downstream() const { return m_downstream; }

    void Start(const In&) override { m_downstream->Start(Out{}); }
    void Receive(ConstArrayOf<InUnit> text) override {
        for (const InUnit* p = text.begin; p != text.end; ++p) {
            if (static_cast<uint8_t>(*p) >= 0x80) throw InvalidTextEncoding();
        }
        m_downstream->Receive(ConstArrayOf<OutUnit>{reinterpret_cast<const OutUnit*>(text.begin),
                                                    reinterpret_cast<const OutUnit*>(text.end)});
    }
    void ReceiveEnd() override { m_downstream->ReceiveEnd(); }

    uint32_t Held() const { return 0; }

private:
    UTextReceiver<Out>* m_downstream = nullptr;
};
