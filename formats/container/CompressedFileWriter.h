// CompressedFileWriter: writes the compressed container ("##SC001", see
// CompressedFileSignature.h) of the plain bytes it receives, into another
// DataReceiver or into a file. The checksum is computed in the same pass as
// the compression; it is stored only when the output is a file the writer can
// rewrite (the slot stays 0 in a receiver), so a container written to a file
// must start at offset 0. Compressed output is passed on from 2048- and
// 1024-byte areas on the stack; the plain data is not kept. Neither the
// output nor the path is owned. One thread at a time. Throws ZlibInitError
// at Start, ZlibError, and what the output or the file layer throws.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/streams/ChecksumReceiver.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/ZlibFilter.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileWritingPath.h"

class CompressedFileWriter : public DataReceiver {
public:
    CompressedFileWriter() = default;
    CompressedFileWriter(const CompressedFileWriter&) = delete;
    CompressedFileWriter& operator=(const CompressedFileWriter&) = delete;

    // Writes into a receiver (the checksum slot stays 0).
    DataReceiver& operator()(DataReceiver& output);
    // Writes into the file from the offset on (every caller passes 0: the
    // checksum is written at file offset 8), forcing it to the disk at the end.
    DataReceiver& operator()(const FileWritingPath& path, uint64_t offset);

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Finishes the zlib stream, stores the checksum when writing a file, ends the output.
    void ReceiveEnd() override;

private:
    DataReceiver* m_output = &DataReceiver::ignore;
    const FileWritingPath* m_path = nullptr;
    FileDataSink m_sink;
    std::optional<ZlibFilter> m_compressor;
    ChecksumReceiver m_checksum;
    bool m_anyData = false;
};
