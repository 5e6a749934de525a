#include "evaluation/notations/NotationFile.h"

#include <strings.h>

#include <vector>

#include "evaluation/MessageFileError.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

NotationFile* NotationFile::s_list = nullptr;

NotationFile::NotationFile(const FileLocation& location) : m_location(location) {
    if (Find(location))
        throw NotationFileExists();
    m_next = s_list;
    s_list = this;
}

NotationFile::~NotationFile() {
    for (NotationFile** link = &s_list; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

NotationFile* NotationFile::Find(const FileLocation& location) {
    for (NotationFile* file = s_list; file; file = file->m_next) {
        if (strcasecmp(file->m_location.FullPathName(), location.FullPathName()) == 0)
            return file;
    }
    return nullptr;
}

void NotationFile::Read(Notation& notation, uint32_t index) const {
    try {
        FileReadingPath path;
        path.OpenExisting(m_location);
        FileReader reader(path, static_cast<uint64_t>(index) * cNotationBufferSize);
        NotationBuffer buffer;
        reader >> Data(buffer.data(), cNotationBufferSize);
        path.Close();
        notation.Unpack(buffer);
    } catch (const MessageFileError&) {
        throw;
    } catch (...) {
        throw MessageFileError();
    }
}

void NotationFile::Write(const Notation& notation, uint32_t index) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    FileItem item;
    if (item.TryToGet(m_location) && item.IsReadOnly())
        FileUtilities::SetFileReadOnly(m_location, false);
    FileWritingPath path;
    path.OpenExistingOrNew(m_location, AdviceFileTypes::Notation());
    FileWriter writer(path, static_cast<uint64_t>(index) * cNotationBufferSize);
    writer << ConstData(buffer.data(), cNotationBufferSize);
    path.Close();
    if (m_recordCount <= index)
        m_recordCount = index + 1;
}

void NotationFile::ReadNotations(DataReader& reader, Notation::NotationBufferType type) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    const uint32_t size = Notation::StoredRecordSize(type);
    std::vector<byte> batch(static_cast<size_t>(cBatchRecords) * size);
    FileReplacement replacement;
    replacement.BeginBeside(m_location, m_location);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(cBatchRecords, count - done);
        reader >> Data(batch.data(), n * size);
        for (uint32_t i = 0; i < n; ++i) {
            NotationBuffer record = Notation::ConvertRecord(ConstData(batch.data() + i * size, size), type);
            ValidateNotationBuffer(record, done + i, count);
            replacement << ConstData(record.data(), cNotationBufferSize);
        }
        done += n;
    }
    replacement.Commit();
    m_recordCount = count;
}

void NotationFile::WriteNotations(DataWriter& writer) const {
    uint32_t count = m_recordCount;
    writer << BigEndian<4>(count);
    if (count == 0)
        return;
    FileReadingPath path;
    path.OpenExisting(m_location);
    FileReader reader(path, 0);
    std::vector<byte> batch(static_cast<size_t>(cBatchRecords) * cNotationBufferSize);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(cBatchRecords, count - done);
        Data span(batch.data(), n * cNotationBufferSize);
        reader >> span;
        writer << ConstData(batch.data(), n * cNotationBufferSize);
        done += n;
    }
}

void NotationFile::SkipNotations(FileReader& reader, Notation::NotationBufferType type) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    reader.SetPosition(reader.Position() + static_cast<uint64_t>(count) * Notation::StoredRecordSize(type));
}
