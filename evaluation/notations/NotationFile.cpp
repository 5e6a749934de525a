#include "evaluation/notations/NotationFile.h"

#include <strings.h>

#include <vector>

#include "sites/MessageFileError.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "runtime/logs/Log.h"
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
#include "runtime/files/FileErrors.h"

NotationFile* NotationFile::s_list = nullptr;

NotationFile::NotationFile(MessageFile& file, const FileLocation& location)
    : OpenReadWriteFileCache(location), m_messageFile(&file) {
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
        if (strcasecmp(file->Location().FullPathName(), location.FullPathName()) == 0)
            return file;
    }
    return nullptr;
}

void NotationFile::Read(Notation& notation, uint32_t index) {
    try {
        OpenReadWriteFileCache::Scope open(*this);
        FileReader reader(WritingPath(), static_cast<uint64_t>(index) * cNotationBufferSize);
        NotationBuffer buffer;
        reader >> Data(buffer.data(), cNotationBufferSize);
        notation.Unpack(buffer);
    } catch (const MessageFileError&) {
        throw;
    } catch (const FileIOError& e) {
        throw MessageFileError(m_messageFile, e.ErrorNumber());
    } catch (const DebuggableException&) {
        // Any other failure of the record (it does not unpack, say): the
        // notation file counts as damaged.
        throw MessageFileError(m_messageFile);
    }
}

void NotationFile::Write(const Notation& notation, uint32_t index) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    try {
        OpenReadWriteFileCache::Scope open(*this);
        FileWriter writer(WritingPath(), static_cast<uint64_t>(index) * cNotationBufferSize);
        writer << ConstData(buffer.data(), cNotationBufferSize);
    } catch (const MessageFileError&) {
        throw;
    } catch (const FileIOError& e) {
        throw MessageFileError(m_messageFile, e.ErrorNumber());
    } catch (const DebuggableException&) {
        // Any other failure of the record (it does not unpack, say): the
        // notation file counts as damaged.
        throw MessageFileError(m_messageFile);
    }
    if (m_recordCount <= index)
        m_recordCount = index + 1;
}

void NotationFile::ReadNotations(DataReader& reader, Notation::NotationBufferType type) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    const uint32_t size = Notation::StoredRecordSize(type);
    std::vector<byte> batch(static_cast<size_t>(cBatchRecords) * size);
    // The replacement renames over the path: the descriptor held for the
    // previous file must not survive it.
    RealClose();
    FileReplacement replacement;
    replacement.BeginBeside(Location(), Location());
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

void NotationFile::WriteNotations(DataWriter& writer) {
    NotationCache::TheNotationCache().ReleaseAll(*this);
    uint32_t count = m_recordCount;
    writer << BigEndian<4>(count);
    if (count == 0)
        return;
    OpenReadWriteFileCache::Scope open(*this);
    FileReader reader(WritingPath(), 0);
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

void NotationFile::RestoreNotations(MessageFile& file, DataReader& reader, AdviceList& index,
                                    Notation::NotationBufferType type) {
    NotationCache::TheNotationCache().ReleaseAll(file);
    NotationFile& notations = file.GetNotationFile();
    const std::string changedLine = std::string("NotationFile::RestoreNotations file changed ") +
                                    file.Location().FullPathName();
    bool imported = true;
    try {
        notations.ReadNotations(reader, type);
    } catch (const std::exception&) {
        imported = false;
    }
    bool changed = false;
    if (imported) {
        try {
            changed = file.FileChanged();
        } catch (const MessageFileError&) {
            changed = true;
        }
    }
    // Every stored record is unpacked before the first one enters the
    // index: a record that validation let through but that cannot be
    // unpacked (an empty range) makes the block unusable as a whole.
    std::vector<Notation> restored;
    if (imported && !changed) {
        try {
            OpenReadWriteFileCache::Scope open(notations);
            FileReader records(notations.WritingPath(), 0);
            restored.resize(notations.RecordCount());
            for (Notation& notation : restored) {
                NotationBuffer buffer;
                records >> Data(buffer.data(), cNotationBufferSize);
                notation.Unpack(buffer);
            }
        } catch (const std::exception&) {
            imported = false;
        }
    }
    if (!imported || changed) {
        Log::MakeEntry(changedLine.c_str());
        NotationHolder holder;
        if (imported)
            holder.Add(file);
        // The receiver commits the holder once the whole file was read; a
        // stop request leaves the holder to roll its transfers back.
        MergeAdvisoryReceiver receiver(holder, index, file);
        index.ReadAdviceFile(receiver);
        return;
    }
    file.SetFirstIndex(index.GetLength());
    for (uint32_t i = 0; i < restored.size(); ++i) {
        const Notation& notation = restored[i];
        const PersistentMessageLocationData& data = notation.Location();
        const uint16_t actionFlags = notation.ActionState().flagWord;
        const bool defer = (actionFlags & 0xF8) != 0 && (actionFlags & 0x10) == 0;
        const bool clearAnalysed =
            (actionFlags & 0x10) != 0 && (data.flags & Notation::cOffer) != 0 && (actionFlags & 0x100) == 0;
        index.RestoreAdvice(file, i, Range<unsigned long>{data.rangeStart, data.rangeEnd}, data.parentOffset,
                            data.flags, cUnevaluatedFingerprint, notation.Id(), defer, clearAnalysed);
    }
}
