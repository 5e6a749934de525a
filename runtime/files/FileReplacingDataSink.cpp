/*
 * Maps the stages of a stream onto one replacement; the call operator only stores settings, so no
 * file is made before Start.
 */
#include "runtime/files/FileReplacingDataSink.h"

DataReceiver& FileReplacingDataSink::operator()(const FileLocation& target, const FileLocation& temporaryBase,
                                                FileType type, FileReplacementFlush flush) {
    // Without this, a ReceiveEnd with no new Start would commit the earlier stream to its old
    // target.
    Reset();
    m_target = target;
    m_temporaryBase = temporaryBase;
    m_type = type;
    m_flush = flush;
    return *this;
}

void FileReplacingDataSink::Start() { m_replacement.BeginBeside(m_target, m_temporaryBase); }

void FileReplacingDataSink::Receive(ConstData data) { m_replacement << data; }

void FileReplacingDataSink::ReceiveEnd() { m_replacement.Commit(m_flush); }
