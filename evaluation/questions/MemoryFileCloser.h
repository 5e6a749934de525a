// MemoryFileCloser: a LineReceiver that writes its lines into a MemoryFile,
// each ended by the line-break text it was given (the break bytes of the
// input are not copied). Start rewinds the file. Not owning the file; one
// thread at a time.
#pragma once

#include "evaluation/questions/MemoryFile.h"
#include "foundation/streams/LineReceiver.h"

class MemoryFileCloser : public LineReceiver {
public:
    MemoryFileCloser(MemoryFile& file, ConstData lineBreak) : m_lineBreak(lineBreak), m_file(&file) {}

    void Start(uint32_t) override { m_file->Start(); }
    void Receive(ConstData text) override { *m_file << text; }
    void ReceiveLineBreak(Range<uint32_t>) override { *m_file << m_lineBreak; }
    void ReceiveEnd(uint32_t) override {}

private:
    ConstData m_lineBreak;
    MemoryFile* m_file;
};
