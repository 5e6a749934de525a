// A DataReceiver that hands every received span to a started FileWriter. It
// neither opens, flushes nor closes; the writer and its path belong to the
// caller and must outlive the receiver.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "runtime/files/FileWriter.h"

class FileDataReceiver : public DataReceiver {
public:
    explicit FileDataReceiver(FileWriter& writer) : m_writer(writer) {}
    using DataReceiver::Receive;
    // Throws the writer's file errors.
    void Receive(ConstData data) override { m_writer << data; }

private:
    FileWriter& m_writer;
};
