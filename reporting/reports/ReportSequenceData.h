// ReportSequenceData: for each stored results file that reports have
// carried, the report sequence number of the last report that carried it,
// kept across restarts in one file (by default "ReportSequenceData" in the
// global directory). A file is known by the key of its name: the decimal
// number after a leading "__" ("__12.qid" is 12), 0 for any other name. The
// report manager holds one for the life of the process; main thread only.
//
// The file, big-endian: the stored-text record of "ReportSequenceList"
// (StoredStringy.h), a 4-byte count, then count entries of an 8-byte key and
// a 4-byte sequence number, in ascending key order. The used flag of an
// entry lives only in memory.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"

class DataWriter;
class FileReader;

class ReportSequenceData {
public:
    struct Entry {
        uint32_t sequence = 0;
        bool used = false;
    };

    // Loads the file name in directory. Never fails: a missing, short or
    // damaged file keeps the entries read before the damage and writes the
    // debug event "ReportSequenceData load error".
    ReportSequenceData(const FileLocation& directory, const char* fileName);

    // The key of a file name: the digits after a leading "__" (a name of at
    // least 3 bytes), read up to the first non-digit and wrapping at 64 bits;
    // 0 otherwise.
    static uint64_t KeyOf(ConstData name);

    // True when the name's key is unknown (nothing is added); otherwise
    // marks the entry used and tells whether its stored number is at least
    // sequence.
    bool SequenceShouldBeReported(ConstData name, unsigned long sequence);
    // Records sequence for the name's key (added when new) and marks it used.
    void UpdateLastReportNumber(ConstData name, unsigned long sequence);
    // Clears every used flag.
    void MarkAsUnused();
    // Drops every entry whose used flag is clear.
    void PurgeUnusedEntries();
    // Replaces the file whole through "<name>.tmp" beside it, flushed before
    // the rename, so a crash leaves the old file or the new one. The file
    // layer's errors pass on and leave the old file in place.
    void Save() const;

    const std::map<uint64_t, Entry>& Entries() const { return m_entries; }

    // The file's form, for the loader above and its fuzz target: reads
    // entries into the map until the count is reached or the data ends
    // (FormatError for a wrong header, the reader's end-of-file error for a
    // short file; what was read stays). Key 0 is skipped; of two entries
    // with one key the first wins.
    static void Read(FileReader& reader, std::map<uint64_t, Entry>& entries);
    static void Write(const std::map<uint64_t, Entry>& entries, DataWriter& writer);

private:
    FileLocation m_file;
    std::map<uint64_t, Entry> m_entries;
};
