/*
 * Start presets the type, StartField may replace it and StartBody decides by it, so Start must run
 * for every part or the previous part's type would carry over.
 */
#include "sites/filelists/FileListPartMaker.h"

#include "foundation/bytes/Ascii.h"

void FileListPartMaker::Start(uint32_t) { m_contentType.Reset(MIMEType(MIMEType::cTextPlain)); }

DataReceiver& FileListPartMaker::StartField(uint32_t, ConstData name) {
    if (!Ascii::EqualIgnoringCase(name, "content-type")) return DataReceiver::ignore;
    return m_fieldMaker(m_contentType);
}

LineReceiver& FileListPartMaker::StartBody(uint32_t) {
    if (m_contentType.Type() != MIMEType(MIMEType::cTextPlain)) return LineReceiver::ignore;
    return *m_entry;
}
