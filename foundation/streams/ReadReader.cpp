#include "foundation/streams/ReadReader.h"

void ReadReader(DataReader& reader, DataReceiver& receiver) {
    // Small: pipelines run on threads with modest stacks.
    static constexpr uint32_t cAreaSize = 1024;
    byte area[cAreaSize];
    receiver.Start();
    while (reader.Unfinished()) {
        Buffer buffer(Data(area, cAreaSize));
        reader >> buffer;
        receiver.Receive(buffer.Used());
    }
    receiver.ReceiveEnd();
}
