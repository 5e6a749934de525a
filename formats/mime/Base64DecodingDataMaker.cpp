#include "formats/mime/Base64DecodingDataMaker.h"

namespace {

// A line of base64 text is at most 76 bytes, giving at most 57 bytes.
constexpr uint32_t cAreaSize = 80;

}  // namespace

void Base64DecodingDataMaker::Start(uint32_t) {
    m_decoder();
    m_target->Start();
}

void Base64DecodingDataMaker::Receive(ConstData text) {
    ConstBuffer in(text);
    while (!in.Exhausted()) {
        byte area[cAreaSize];
        Buffer out(Data(area, cAreaSize));
        m_decoder(in, out);
        if (out.UsedLength() > 0) m_target->Receive(out.Used());
    }
}

void Base64DecodingDataMaker::ReceiveEnd(uint32_t) { m_target->ReceiveEnd(); }
