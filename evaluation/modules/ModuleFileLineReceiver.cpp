#include "evaluation/modules/ModuleFileLineReceiver.h"

void ModuleFileLineReceiver::Receive(ConstData text) {
    if (!m_base64) {
        m_target.Receive(text);
        return;
    }
    ConstBuffer in(text);
    while (!in.Exhausted()) {
        byte piece[cDecodedPieceSize];
        Buffer out(Data(piece, cDecodedPieceSize));
        m_filter(in, out);
        if (out.UsedLength() > 0) m_target.Receive(out.Used());
    }
}
