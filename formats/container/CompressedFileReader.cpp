#include "formats/container/CompressedFileReader.h"

#include "formats/container/CompressedFileSignature.h"

CompressedFileReader::CompressedFileReader(const FileReadingPath& path, uint64_t byteLimit) {
    Start(path, byteLimit);
}

CompressedFileReader::CompressedFileReader(DataReader& source, uint64_t byteLimit) { Start(source, byteLimit); }

void CompressedFileReader::Start(const FileReadingPath& path, uint64_t byteLimit) {
    m_fileReader.Start(path, 0);
    Start(m_fileReader, byteLimit);
}

void CompressedFileReader::Start(DataReader& source, uint64_t byteLimit) {
    m_source = nullptr;
    m_buffered = ConstBuffer();
    m_streamBegan = false;
    m_decompressor.reset();
    m_decompressor.emplace(ZlibFilter::cDecompress);
    m_byteLimit = byteLimit;
    if (byteLimit != cNoByteLimit) m_decompressor->SetOutputLimit(byteLimit);
    byte header[cCompressedFileHeaderLength];
    source >> Data(header, cCompressedFileSignatureLength);
    if (ConstData(header, cCompressedFileSignatureLength) != CompressedFileSignature()) {
        throw FileStartingBytesNotRecognized();
    }
    source >> Data(header + cCompressedFileSignatureLength, cCompressedFileHeaderLength - cCompressedFileSignatureLength);
    m_source = &source;
}

bool CompressedFileReader::Finished() const {
    if (!m_source) return true;
    return m_buffered.Exhausted() && m_source->Finished() && (!m_streamBegan || StreamEnded());
}

void CompressedFileReader::Inflate(Buffer& out) {
    try {
        if (!m_buffered.Exhausted()) (*m_decompressor)(m_buffered, out);
        // At the end of the source zlib gives out what it still holds, or
        // tells a stream cut off.
        if (m_buffered.Exhausted() && m_source->Finished() && m_streamBegan && !StreamEnded() && !out.Exhausted()) {
            m_decompressor->Flush(out);
        }
    } catch (const ZlibOutputLimitExceeded&) {
        throw UntrustedByteLimitExceeded();
    }
}

void CompressedFileReader::operator>>(Buffer& out) {
    if (!m_source || out.Exhausted()) return;
    if (m_buffered.Exhausted() && m_source->Unfinished()) {
        Buffer input(Data(m_input, cInputSize));
        *m_source >> input;
        m_buffered = ConstBuffer(input.Used());
        if (!m_buffered.Exhausted()) m_streamBegan = true;
    }
    Inflate(out);
}
