#include "runtime/files/FileAppendingDataSink.h"

#include "foundation/containers/ScopeExit.h"
#include "runtime/files/FileErrors.h"

FileAppendingDataSink::~FileAppendingDataSink() {
    try {
        Reset();
    } catch (const FileIOError&) {
        // A destructor cannot report; the file keeps what it has.
    }
}

DataReceiver& FileAppendingDataSink::operator()(const FileLocation& location, FileType type) {
    Reset();
    m_location = location;
    m_type = type;
    return *this;
}

void FileAppendingDataSink::Start() {
    Reset();
    m_path.OpenExistingOrNew(m_location, m_type);
    m_lengthAtStart = m_path.Length();
    m_writer.Start(m_path, m_lengthAtStart);
}

void FileAppendingDataSink::Receive(ConstData data) { m_writer << data; }

void FileAppendingDataSink::ReceiveEnd() { m_path.Close(); }

void FileAppendingDataSink::Reset() {
    if (!m_path.IsOpen()) return;
    // Closed also when the truncation fails; that failure is the one reported.
    ScopeExit closeQuietly([&] { m_path.CloseQuietly(); });
    m_path.SetLength(m_lengthAtStart);
    closeQuietly.Release();
    m_path.Close();
}
