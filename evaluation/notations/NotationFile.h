// NotationFile: the notation file of one content file: the NotationBuffer
// records of its items, one per item at the item's index within the file,
// nothing before or after them. Records are read and written one at a time
// (the file opened for each operation and closed again), and a whole file is
// imported from and exported to a block of the site data file (a big-endian
// u32 record count, then the records, in the current or an older layout).
// Objects are listed process-wide so that one path has one object. Main
// thread only.
#pragma once

#include <cstdint>

#include "evaluation/notations/Notation.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"

class DataReader;
class DataWriter;
class FileReader;

// A second NotationFile for a path that already has one.
ZIV_EXCEPTION_CLASS(NotationFileExists, DebuggableException);

class NotationFile {
public:
    // Records moved per read or write in imports and exports (4056 bytes).
    static constexpr uint32_t cBatchRecords = 39;

    // NotationFileExists when another object has the path (ignoring ASCII
    // case). The record count starts at 0.
    explicit NotationFile(const FileLocation& location);
    ~NotationFile();
    NotationFile(const NotationFile&) = delete;
    NotationFile& operator=(const NotationFile&) = delete;

    // The object for the path (compared ignoring ASCII case), or null.
    static NotationFile* Find(const FileLocation& location);

    const FileLocation& Location() const { return m_location; }
    uint32_t RecordCount() const { return m_recordCount; }
    void SetRecordCount(uint32_t count) { m_recordCount = count; }

    // Reads and unpacks record index; every failure (missing file, short
    // file, InvalidNotation) becomes MessageFileError.
    void Read(Notation& notation, uint32_t index) const;
    // Packs and writes record index, the file created when missing (a
    // read-only one made writable first); the record count grows to
    // index + 1. Failures of the file layer pass on.
    void Write(const Notation& notation, uint32_t index);

    // Imports a block: the count, then the records, each converted to the
    // current layout and validated against its own index and the count. The
    // file is replaced whole once the block was read (FileReplacement), so a
    // failed import leaves the previous file and record count as they were.
    void ReadNotations(DataReader& reader, Notation::NotationBufferType type);
    // Exports the record count and the records of the file.
    void WriteNotations(DataWriter& writer) const;
    // Moves the reader past one block of the layout.
    static void SkipNotations(FileReader& reader, Notation::NotationBufferType type);

private:
    FileLocation m_location;
    uint32_t m_recordCount = 0;
    NotationFile* m_next = nullptr;

    static NotationFile* s_list;
};
