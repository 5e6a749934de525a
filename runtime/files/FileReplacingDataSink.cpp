#include "runtime/files/FileReplacingDataSink.h"

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"

FileReplacingDataSink::~FileReplacingDataSink() {
    try {
        Reset();
    } catch (...) {
        // A destructor cannot report; at worst a temporary file stays.
    }
}

DataReceiver& FileReplacingDataSink::operator()(const FileLocation& target, const FileLocation& temporaryBase,
                                                FileType type) {
    Reset();
    m_target = target;
    m_temporaryBase = temporaryBase;
    m_type = type;
    return *this;
}

void FileReplacingDataSink::Start() {
    Reset();
    // Another thread or process may take a name between the test and the
    // exclusive open; a few fresh names get past that.
    constexpr int cAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        m_temporary = FileUtilities::LocationForTemporaryFile(m_temporaryBase);
        try {
            m_path.OpenNew(m_temporary, m_type);
            break;
        } catch (const FileIOError&) {
            if (attempt == cAttempts) throw;
        }
    }
    m_writer.Start(m_path, 0);
}

void FileReplacingDataSink::Receive(ConstData data) { m_writer << data; }

void FileReplacingDataSink::ReceiveEnd() {
    try {
        m_path.Close();
        FileUtilities::ForceMoveFile(m_temporary, m_target);
    } catch (...) {
        FileSystemCalls::The().Unlink(m_temporary.FullPathName());
        throw;
    }
}

void FileReplacingDataSink::Reset() {
    if (!m_path.IsOpen()) return;
    try {
        m_path.Close();
    } catch (...) {
        FileSystemCalls::The().Unlink(m_temporary.FullPathName());
        throw;
    }
    FileUtilities::DeleteFile(m_temporary);
}
