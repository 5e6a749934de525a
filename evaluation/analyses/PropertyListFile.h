// PropertyListFile: the saved schedule of one AnalysisPropertyList, so that
// evaluation periods go on across a restart. Big-endian, counted texts as
// WriteStringy stores them:
//   "PropertyListStart-2" | u32 base time (whole seconds)
//   per property: decimal key | u32 last reported | u32 definition time | u32 report sequence
//   "PropertyListEnd"
// The older form "PropertyListStart-1" has no report sequence (read as 0).
// A record with key 0 is written like the others and skipped when read.
// Stateless; main thread (it changes the list it is given).
#pragma once

#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/streams/DataWriter.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileReader.h"

class PropertyListFile {
public:
    static constexpr const char* cStartCurrent = "PropertyListStart-2";
    static constexpr const char* cStartOlder = "PropertyListStart-1";
    static constexpr const char* cEnd = "PropertyListEnd";

    PropertyListFile() = delete;

    // Applies the saved records to the list (SetLastReported) and sets base
    // to the saved base time. FormatError for another start record or a key
    // that is no decimal number; ReadStringy's and the reader's errors for a
    // truncated file. Records applied before a failure stay applied.
    static void Read(AnalysisPropertyList& list, FileReader& reader, Instant& base);
    // The current form of the list with the base time.
    static void Write(const AnalysisPropertyList& list, DataWriter& writer, Instant base);

    // Read from the list's property list file. Any failure (no file, a
    // malformed or unreadable one) ends the load with the debug message
    // "Saved property list merge error"; false then.
    static bool Load(AnalysisPropertyList& list, Instant& base);
    // Replaces the list's property list file with the current form through
    // FileReplacement, so a crash leaves the old schedule or the new one
    // whole. The file layer's errors (and NoSuchSite) pass on.
    static void Save(const AnalysisPropertyList& list, Instant base);
};
