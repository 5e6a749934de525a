// A push sink that appends to a file (made when missing) and undoes the
// append unless it finishes: the file is cut back to its length at Start
// when the sink is reset or destroyed before ReceiveEnd. Owns the path while
// an append is under way; one thread.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

class FileAppendingDataSink : public DataReceiver {
public:
    FileAppendingDataSink() = default;
    // Swallows every error of the undo.
    ~FileAppendingDataSink() override;

    // Resets, then names the file; returns the sink.
    DataReceiver& operator()(const FileLocation& location, FileType type);

    // Opens (or creates) the file and notes its length; file errors pass on.
    void Start() override;
    using DataReceiver::Receive;
    void Receive(ConstData data) override;
    // Closes the file; the appended bytes stay.
    void ReceiveEnd() override;
    // When an append is under way, cuts the file back and closes it.
    void Reset();

private:
    FileLocation m_location;
    FileType m_type = AdviceFileTypes::Text();
    uint64_t m_lengthAtStart = 0;
    FileWritingPath m_path;
    FileWriter m_writer;
};
