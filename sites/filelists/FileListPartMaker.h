// FileListPartMaker: reads one body part of a site file list: only its
// "content-type" counts; the body of a text/plain part (also a part without
// Content-Type) goes to the entry's line receiver, any other part is
// skipped. The line receiver belongs to the caller; one thread at a time.
#pragma once

#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

class FileListPartMaker : public MessageReceiver {
public:
    FileListPartMaker() : m_fieldMaker(m_contentType) {}
    FileListPartMaker(const FileListPartMaker&) = delete;
    FileListPartMaker& operator=(const FileListPartMaker&) = delete;

    MessageReceiver& operator()(LineReceiver& entry) {
        m_entry = &entry;
        return *this;
    }

    // The part's type becomes text/plain.
    void Start(uint32_t position) override;
    // Throws ContentTypeParameterTooLong for an over-long parameter.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    LineReceiver& StartBody(uint32_t position) override;
    void ReceiveEnd(uint32_t) override {}

private:
    LineReceiver* m_entry = &LineReceiver::ignore;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
};
