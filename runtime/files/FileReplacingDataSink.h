// A push sink that writes a new file under a temporary name and puts it in
// the target's place only at ReceiveEnd, in one rename, so the target holds
// either its old content or everything received: a FileReplacement fed by a
// stream. A replacement that does not finish (reset, destruction, an error)
// deletes the temporary file and leaves the target untouched. Owns its
// replacement; one thread.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileType.h"

class FileReplacingDataSink : public DataReceiver {
public:
    FileReplacingDataSink() = default;
    // Abandons a replacement under way.
    ~FileReplacingDataSink() override = default;

    // Resets, then names the target and the location beside which (or, for a
    // directory, in which) the temporary file is made; usually the target
    // twice. flush says when the file reaches the disk (FileReplacement.h).
    // Returns the sink.
    DataReceiver& operator()(const FileLocation& target, const FileLocation& temporaryBase, FileType type,
                             FileReplacementFlush flush = FileReplacementFlush::Now);

    // Makes the temporary file (FileReplacement::BeginBeside: "__a_big" and a
    // counter, up to five names, the mode and owner of the target); its
    // failures pass on.
    void Start() override;
    using DataReceiver::Receive;
    // A failure deletes the temporary file and passes on.
    void Receive(ConstData data) override;
    // FileReplacement::Commit: flushed (unless deferred), renamed over the
    // target, the directory flushed (unless deferred). When that fails the temporary file is deleted and
    // the error passes on.
    void ReceiveEnd() override;
    // When a replacement is under way, closes and deletes the temporary file.
    void Reset() { m_replacement.Abandon(); }

private:
    FileLocation m_temporaryBase;
    FileLocation m_target;
    FileType m_type = AdviceFileTypes::Text();
    FileReplacementFlush m_flush = FileReplacementFlush::Now;
    FileReplacement m_replacement;
};
