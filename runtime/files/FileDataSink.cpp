#include "runtime/files/FileDataSink.h"

#include "runtime/files/FileErrors.h"

DataReceiver& FileDataSink::operator()(const FileWritingPath& path, uint64_t offset) {
    m_path = &path;
    m_offset = offset;
    return *this;
}

void FileDataSink::Start() {
    if (!m_path) throw FileNotOpenError();
    m_writer.Start(*m_path, m_offset);
}

void FileDataSink::Receive(ConstData data) { m_writer << data; }

void FileDataSink::ReceiveEnd() {
    if (m_flushMode == FlushAtEnd && m_path) m_path->Flush();
}
