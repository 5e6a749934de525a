// NotationFile: the notation file of one content file: the NotationBuffer
// records of its items, one per item at the item's index within the file,
// nothing before or after them. Records are read and written one at a time
// through the open-read-write file cache (opened for each operation and
// closed again, so the file stays open only on the idle list), and a whole
// file is imported from and exported to a block of the site data file (a
// big-endian u32 record count, then the records, in the current or an older
// layout). Objects are listed process-wide so that one path has one object.
// Main thread only.
#pragma once

#include <cstdint>

#include "sites/Notation.h"
#include "evaluation/notations/OpenReadWriteFileCache.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"

class AdviceList;
class DataReader;
class DataWriter;
class FileReader;
class MessageFile;

// A second NotationFile for a path that already has one.
ZIV_EXCEPTION_CLASS(NotationFileExists, DebuggableException);

class NotationFile : public OpenReadWriteFileCache {
public:
    // Records moved per read or write in imports and exports (4056 bytes).
    static constexpr uint32_t cBatchRecords = 39;

    // NotationFileExists when another object has the path (ignoring ASCII
    // case). The record count starts at 0; the object joins the list.
    NotationFile(MessageFile& file, const FileLocation& location);
    ~NotationFile() override;
    NotationFile(const NotationFile&) = delete;
    NotationFile& operator=(const NotationFile&) = delete;

    // The object for the path (compared ignoring ASCII case), or null.
    static NotationFile* Find(const FileLocation& location);

    MessageFile& GetMessageFile() const { return *m_messageFile; }
    uint32_t RecordCount() const { return m_recordCount; }
    void SetRecordCount(uint32_t count) { m_recordCount = count; }

    // Reads and unpacks record index; every failure (missing file, short
    // file, InvalidNotation) becomes MessageFileError for the content file.
    void Read(Notation& notation, uint32_t index);
    // Packs and writes record index, the file created when missing (a
    // read-only one made writable first); the record count grows to
    // index + 1 once the record is written. Every failure becomes
    // MessageFileError for the content file (the count unchanged).
    void Write(const Notation& notation, uint32_t index);

    // Imports a block: the count, then the records, each converted to the
    // current layout and validated against its own index and the count. The
    // file is replaced whole once the block was read (FileReplacement), so a
    // failed import leaves the previous file and record count as they were.
    void ReadNotations(DataReader& reader, Notation::NotationBufferType type);
    // Exports the record count and the records of the file, after the free
    // cached notations of this file were released (changed ones written).
    void WriteNotations(DataWriter& writer);
    // Moves the reader past one block of the layout.
    static void SkipNotations(FileReader& reader, Notation::NotationBufferType type);

    // Rebuilds the content file's part of the index at start-up from its
    // stored block: imports it, and appends one record per notation; when
    // the block cannot be imported, or the content file changed since it
    // was parsed, the content file is read again through a merge receiver
    // instead (its items keep their stored notations by id in the second
    // case); the file layer's and the readers' exceptions of that reading
    // pass on. The reader is past the block afterwards when the import
    // succeeded.
    static void RestoreNotations(MessageFile& file, DataReader& reader, AdviceList& index,
                                 Notation::NotationBufferType type);


private:
    MessageFile* m_messageFile;
    uint32_t m_recordCount = 0;
    NotationFile* m_next = nullptr;

    static NotationFile* s_list;
};
