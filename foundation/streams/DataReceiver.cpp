/*
 * Single pieces, ropes and filtered data all arrive through Receive(ConstData), which does nothing
 * in the base class, so ignore swallows whatever it is given.
 */
#include "foundation/streams/DataReceiver.h"

// Constant-initialised, so it is usable from any static initialiser.
constinit DataReceiver DataReceiver::ignore;

void DataReceiver::Receive(Data data) { Receive(static_cast<ConstData>(data)); }

void DataReceiver::Start() {}

void DataReceiver::Receive(ConstData) {}

void DataReceiver::ReceiveEnd() {}

void DataReceiver::Receive(ConstData data, DataFilter& filter) {
    // Large enough to keep per-call overhead small, small enough for any stack.
    static constexpr uint32_t cAreaSize = 2048;
    byte area[cAreaSize];
    ConstBuffer input(data);
    // Empty data calls neither filter nor Receive. With the copying filter, 5000 bytes arrive as
    // pieces of 2048, 2048 and 904.
    while (!input.Exhausted()) {
        Buffer output(Data(area, cAreaSize));
        const byte* before = input.Current();
        filter(input, output);
        Receive(output.Used());
        // A round that consumes and produces nothing would repeat forever, so it ends the loop and
        // the remaining input is dropped.
        if (input.Current() == before && output.UsedLength() == 0) return;
    }
}

void DataReceiver::Receive(ConstDataRopeReference pieces) {
    for (const ConstData* piece = pieces.first; piece != pieces.end; ++piece) Receive(*piece);
}

void DataReceiver::Receive(ConstDataRopeReference pieces, DataFilter& filter) {
    // The same filter runs over the pieces in order, so state it holds after one carries into the
    // next.
    for (const ConstData* piece = pieces.first; piece != pieces.end; ++piece) Receive(*piece, filter);
}

// When Receive throws, the exception passes out and ReceiveEnd is not called.
void StartReceiveAndEnd(DataReceiver& receiver, ConstData data) {
    receiver.Start();
    receiver.Receive(data);
    receiver.ReceiveEnd();
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstData data, DataFilter& filter) {
    receiver.Start();
    receiver.Receive(data, filter);
    receiver.ReceiveEnd();
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces) {
    receiver.Start();
    receiver.Receive(pieces);
    receiver.ReceiveEnd();
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces, DataFilter& filter) {
    receiver.Start();
    receiver.Receive(pieces, filter);
    receiver.ReceiveEnd();
}
