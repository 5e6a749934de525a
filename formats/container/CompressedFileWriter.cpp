#include "formats/container/CompressedFileWriter.h"

#include "foundation/bytes/ByteOrder.h"
#include "formats/container/CompressedFileSignature.h"
#include "runtime/files/FileWriter.h"

namespace {

// The area ReceiveEnd finishes the stream into.
constexpr uint32_t cFinishAreaSize = 1024;

}  // namespace

DataReceiver& CompressedFileWriter::operator()(DataReceiver& output) {
    m_output = &output;
    m_path = nullptr;
    return *this;
}

DataReceiver& CompressedFileWriter::operator()(const FileWritingPath& path, uint64_t offset) {
    m_path = &path;
    m_output = &m_sink(path, offset);
    return *this;
}

void CompressedFileWriter::Start() {
    m_compressor.reset();
    m_compressor.emplace(ZlibFilter::cCompress);
    m_anyData = false;
    m_checksum.Start();
    m_output->Start();
    static const byte cEmptySlot[4] = {0, 0, 0, 0};
    m_output->Receive(CompressedFileSignature());
    m_output->Receive(ConstData(cEmptySlot, 4u));
}

void CompressedFileWriter::Receive(ConstData data) {
    if (data.IsEmpty()) return;
    m_anyData = true;
    m_checksum.Receive(data);
    m_output->Receive(data, *m_compressor);
}

void CompressedFileWriter::ReceiveEnd() {
    // No data, no zlib stream: the container is the 12 header bytes.
    while (m_anyData) {
        byte area[cFinishAreaSize];
        Buffer out(Data(area, cFinishAreaSize));
        m_compressor->Flush(out);
        if (out.UsedLength() > 0) m_output->Receive(out.Used());
        if (m_compressor->LastResult() == Z_STREAM_END) break;
    }
    if (m_path) {
        uint32_t checksum = m_checksum.Checksum();
        FileWriter writer(*m_path, cCompressedFileChecksumOffset);
        writer << BigEndian<4>(checksum);
    }
    m_output->ReceiveEnd();
}
