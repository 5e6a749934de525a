// A push sink that writes a new file under a temporary name and puts it in
// the target's place only at ReceiveEnd, in one rename, so the target holds
// either its old content or everything received. A replacement that does not
// finish (reset, destruction, an error) deletes the temporary file and leaves
// the target untouched. Owns its path; one thread.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

class FileReplacingDataSink : public DataReceiver {
public:
    FileReplacingDataSink() = default;
    // Swallows every error of the undo.
    ~FileReplacingDataSink() override;

    // Resets, then names the target and the location beside which (or, for a
    // directory, in which) the temporary file is made; usually the target
    // twice. Returns the sink.
    DataReceiver& operator()(const FileLocation& target, const FileLocation& temporaryBase, FileType type);

    // Makes the temporary file ("__a_big" and a counter), up to five names;
    // the fifth failure passes on.
    void Start() override;
    using DataReceiver::Receive;
    void Receive(ConstData data) override;
    // Closes the temporary file and moves it over the target (ForceMoveFile:
    // flushed, one rename). When that fails the temporary file is deleted
    // and the error passes on.
    void ReceiveEnd() override;
    // When a replacement is under way, closes and deletes the temporary file.
    void Reset();

private:
    FileLocation m_temporaryBase;
    FileLocation m_target;
    FileType m_type = AdviceFileTypes::Text();
    FileLocation m_temporary;
    FileWritingPath m_path;
    FileWriter m_writer;
};
