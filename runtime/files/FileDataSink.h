// The end of a push pipeline that writes into an open path from an offset on.
// The path belongs to the caller and stays open; the sink belongs to one
// thread. File errors pass through to the caller.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

class FileDataSink : public DataReceiver {
public:
    // FlushAtEnd (the default) forces the file's data on the disk at ReceiveEnd.
    enum FlushMode : uint32_t { FlushAtEnd = 0, NoFlush = 1 };

    FileDataSink() = default;
    explicit FileDataSink(FlushMode mode) : m_flushMode(mode) {}

    DataReceiver& operator()(const FileWritingPath& path, uint64_t offset);

    void Start() override;
    using DataReceiver::Receive;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    const FileWritingPath* m_path = nullptr;
    uint64_t m_offset = 0;
    FileWriter m_writer;
    FlushMode m_flushMode = FlushAtEnd;
};
