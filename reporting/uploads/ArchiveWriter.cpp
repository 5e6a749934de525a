#include "reporting/uploads/ArchiveWriter.h"

ArchiveWriter::ArchiveWriter(const FileWritingPath& file) : m_output(&m_compressor(file, 0)) { m_output->Start(); }

ArchiveWriter::ArchiveWriter(DataReceiver& output) : m_output(&output) { m_output->Start(); }

void ArchiveWriter::AddFile(const FileLocation&, ConstData, Instant) { throw ArchiveWriterError(); }

void ArchiveWriter::End() { m_output->ReceiveEnd(); }
