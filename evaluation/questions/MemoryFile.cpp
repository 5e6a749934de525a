#include "evaluation/questions/MemoryFile.h"

#include <cstring>

#include "foundation/bytes/Overflow.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"

MemoryFile::MemoryFile(const FileLocation& spillLocation, uint32_t capacity)
    : m_location(&spillLocation), m_capacity(capacity == 0 ? 1 : capacity) {
    m_buffer = std::make_unique<byte[]>(m_capacity);
}

MemoryFile::~MemoryFile() {
    try {
        if (m_file.IsOpen()) {
            if (m_written) m_file.FlushOnBrokenFilesystems();
            m_file.Close();
        }
        if (!m_written) FileUtilities::ForceNonexistence(*m_location);
    } catch (...) {
        // A destructor cannot report; at worst a scratch file stays behind.
    }
}

void MemoryFile::AbandonFile() {
    try {
        m_file.Close();
    } catch (...) {
        // Already failing; the removal below is what matters.
    }
    try {
        FileUtilities::ForceNonexistence(*m_location);
    } catch (...) {
        // The original failure is the one passed on.
    }
}

void MemoryFile::Spill() {
    m_file.OpenNewOrAsNew(*m_location, AdviceFileTypes::Text());
    FileWriter writer(m_file, 0);
    writer << ConstData(m_buffer.get(), m_length);
}

void MemoryFile::WriteAt(ConstData bytes) {
    ScopeExit abandon([this] { AbandonFile(); });
    if (!m_file.IsOpen()) Spill();
    {
        FileWriter writer(m_file, m_position);
        writer << bytes;
    }
    abandon.Release();
}

MemoryFile& MemoryFile::operator<<(ConstData bytes) {
    if (!CanAdd(m_position, bytes.Length())) throw FileDiskFullError();
    if (!m_file.IsOpen() && bytes.Length() < m_capacity - m_position) {
        if (!bytes.IsEmpty()) std::memcpy(m_buffer.get() + m_position, bytes.Start(), bytes.Length());
    } else {
        WriteAt(bytes);
    }
    m_position += bytes.Length();
    m_length = m_position;
    return *this;
}

void MemoryFile::operator>>(Buffer& out) {
    if (m_file.IsOpen()) {
        FileReader reader(m_file, m_position);
        reader >> out;
        m_position = static_cast<uint32_t>(reader.Position());
        return;
    }
    if (m_position >= m_length) throw EndOfFileError();
    uint32_t count = m_length - m_position;
    if (count > out.UnusedLength()) count = out.UnusedLength();
    out << ConstData(m_buffer.get() + m_position, count);
    m_position += count;
}

void MemoryFile::WriteToFile() {
    m_written = true;
    ScopeExit abandon([this] { AbandonFile(); });
    if (!m_file.IsOpen()) Spill();
    m_file.FlushOnBrokenFilesystems();
    m_file.Close();
    abandon.Release();
}
