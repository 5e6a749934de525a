// ModuleReceiver: reads the MIME message inside an inspector module file and
// writes the body of its first leaf of type application/x-kestle-module with
// the transfer encoding "base64", decoded, to the output file (which then
// holds the second compressed container, the library itself). The
// "module-name" field names the staged file; ModuleName() gives it as read,
// unchecked (NewModule conditions it). The output path is the caller's and
// must outlive the receiver; main thread.
#pragma once

#include <cstdint>

#include "evaluation/modules/ModuleFileLineReceiver.h"
#include "evaluation/readers/DigestReceiver.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "formats/mime/Base64Decoder.h"
#include "runtime/files/FileDataReceiver.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

class ModuleReceiver : public DigestReceiver {
public:
    static constexpr uint32_t cFieldCapacity = 256;

    explicit ModuleReceiver(const FileWritingPath& output);

    // Feeds every decompressed piece of the loop through a LineMaker and a
    // MessageMaker into this receiver. Throws what the loop, the MIME readers
    // and the file layer throw.
    void ReceiveAll(CompressedFileReadingLoop& loop);

    void Start(uint32_t offset) override;
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    LineReceiver& StartBody(uint32_t offset) override;
    void ReceiveEnd(uint32_t offset) override;
    void Reset() override;

    bool BodyTaken() const { return m_bodyTaken; }
    // The "module-name" value of the message whose body was written (the
    // latest one read while none was); may be cut at cFieldCapacity bytes.
    ConstData ModuleName() const { return m_name.Used(); }
    // True when the name filled its whole buffer and so may have been cut.
    bool ModuleNameMayBeCut() const { return m_name.UsedLength() == cFieldCapacity; }

private:
    bool TakesBody() const;

    bool m_bodyTaken = false;
    FileWriter m_writer;
    FileDataReceiver m_fileReceiver;
    Base64Decoder m_decoder;
    ModuleFileLineReceiver m_lines;
    byte m_nameBytes[cFieldCapacity] = {};
    Buffer m_name;
    byte m_encodingBytes[cFieldCapacity] = {};
    Buffer m_encoding;
};
