#include "sites/gathering/ArrivingArchiveUnpacker.h"

ArrivingArchiveUnpacker::ArrivingArchiveUnpacker(const FileLocation& stagingDirectory, uint64_t byteLimit,
                                                 const FileLocation& archive, StagedEntryCheck& check,
                                                 FileFlushQueue* flushes)
    : m_unpacker(stagingDirectory, byteLimit, flushes), m_archive(archive), m_check(check), m_arriving(archive) {
    m_thread = std::thread([this] { Run(); });
}

ArrivingArchiveUnpacker::~ArrivingArchiveUnpacker() { End(false); }

void ArrivingArchiveUnpacker::Run() {
    try {
        m_unpacker.ExtractFiles(m_arriving, m_archive, m_check);
        m_complete = m_unpacker.Dropped() == 0;
    } catch (...) {
        // Nothing may leave the thread: whatever ended the unpacking (a cut
        // download, a damaged archive, memory) is met again, or not, by the
        // plain unpacking of the finished file.
        m_complete = false;
    }
}

bool ArrivingArchiveUnpacker::End(bool whole) {
    m_arriving.End(whole);
    if (m_thread.joinable()) m_thread.join();
    return m_complete;
}
