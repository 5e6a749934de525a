// The content-file chain of a site and its block in the site data file.
#include "evaluation/notations/NotationFile.h"
#include "foundation/bytes/ByteOrder.h"
#include "runtime/files/FileReader.h"
#include "runtime/storage/StoredStringy.h"
#include "sites/Site.h"
#include "sites/SiteDataFile.h"

MessageFile* Site::FirstMessageFile() const { return nullptr; }
void Site::FlushItemState() const {}
uint32_t Site::MessageFileCount() const { return 0; }
uint32_t Site::FileMissingCount() const { return 0; }
void Site::ReleaseMessageFiles() {}
void Site::ClearActionStateType() {}

void Site::WriteSiteMessageFileInfo(DataWriter& writer) const {
    const uint32_t count = MessageFileCount();
    writer << BigEndian<4>(count);
}

void Site::ReadSiteMessageFileInfo(FileReader& reader, uint32_t notationLayout) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    for (uint32_t i = 0; i < count; ++i) {
        Stringy name;
        ReadStringy(name, reader);
        uint32_t length = 0, flags = 0;
        reader >> BigEndian<4>(length);
        SiteDataFile::ReadTime(reader);
        reader >> BigEndian<4>(flags);
        if (flags & 2) {
            uint32_t fingerprints = 0;
            reader >> BigEndian<4>(fingerprints);
            reader.SetPosition(reader.Position() + static_cast<uint64_t>(fingerprints) * SiteDataFile::cFingerprintSize);
            continue;
        }
        NotationFile::SkipNotations(reader, static_cast<Notation::NotationBufferType>(notationLayout));
    }
}
