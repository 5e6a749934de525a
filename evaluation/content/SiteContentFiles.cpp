#include "evaluation/content/SiteContentFiles.h"

#include <cstring>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/SideLinedState.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/StoredStringy.h"
#include "sites/MessageFileError.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/SiteDataFile.h"

namespace {

// Bits of the flags word of a content-file entry.
constexpr uint32_t cStoredFlag = 0x1;
constexpr uint32_t cSideLinedFlag = 0x2;
// The action-state bits that files of versions 1.0.5 and 1.0.6 left set.
constexpr uint16_t cStaleActionStateBits = 0x07F8;
constexpr MessageFlags cStaleActionStateItem = 0x20;

bool IsSingleComponent(const Stringy& name) {
    return !name.IsEmpty() && name.Find('/') < 0 && std::strcmp(name.CString(), ".") != 0 &&
           std::strcmp(name.CString(), "..") != 0;
}

void SkipSideLinedState(FileReader& reader) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    reader.SetPosition(reader.Position() + static_cast<uint64_t>(count) * SiteDataFile::cFingerprintSize);
}

// Reads a side-lined state; false (everything read, nothing kept) when it
// holds more fingerprints than a content file keeps.
bool ReadSideLinedState(FileReader& reader, SideLinedState& state) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    state.Clear();
    bool fits = true;
    for (uint32_t i = 0; i < count; ++i) {
        byte bytes[SiteDataFile::cFingerprintSize];
        reader >> Data(bytes, SiteDataFile::cFingerprintSize);
        if (state.count == SideLinedState::cCapacity) {
            fits = false;
            continue;
        }
        ConstBuffer in{ConstData(bytes, SiteDataFile::cFingerprintSize)};
        state.fingerprints[state.count++] = SiteDataFile::ReadInspectionFingerprint(in);
    }
    if (!fits) state.Clear();
    return fits;
}

// Restores the file's notations and index records from its block. A block
// that cannot be restored leaves the file to be parsed again (missing), its
// items starting afresh; the reader is past the block either way.
void RestoreNotations(MessageFile& file, FileReader& reader, Notation::NotationBufferType layout) {
    FileReader probe = reader;
    NotationFile::SkipNotations(probe, layout);
    const uint64_t end = probe.Position();
    try {
        NotationFile::RestoreNotations(file, reader, AdviceList::TheAdviceList(), layout);
    } catch (const MessageFileError&) {
        file.SetFileMissing(true);
    }
    reader.SetPosition(end);
}

}  // namespace

namespace SiteContentFiles {

MessageFile* First(const Site& site) { return MessageFile::First(&site); }

MessageFile* Next(const MessageFile& file) { return file.Next(); }

MessageFile* Find(const Site& site, const FileLocation& location) {
    for (MessageFile* file = First(site); file; file = file->Next()) {
        if (file->Location() == location) return file;
    }
    return nullptr;
}

MessageFile* Add(Site& site, const FileLocation& location) { return MessageFile::AddMessageFile(site, location); }

void Delete(MessageFile* file) { delete file; }

uint32_t Count(const Site& site, bool missingOnly) {
    uint32_t count = 0;
    for (MessageFile* file = First(site); file; file = file->Next()) {
        if (!missingOnly || (file->FileMissing() && !file->SideLined())) ++count;
    }
    return count;
}

void Release(Site& site) {
    while (MessageFile* file = First(site)) {
        try {
            AdviceList::TheAdviceList().Problematic(*file, false);
        } catch (...) {
            // Never throws: the file goes either way, and the index forgets it with its records.
        }
        delete file;
    }
}

void FlushItemState(const Site& site) { AdviceList::TheAdviceList().FlushDirty(site); }

void WriteBlock(const Site& site, DataWriter& writer) {
    const uint32_t count = Count(site, false);
    writer << BigEndian<4>(count);
    for (MessageFile* file = First(site); file; file = file->Next()) {
        WriteStringy(Stringy(file->Location().Name()), writer);
        const uint32_t length = file->Length();
        writer << BigEndian<4>(length);
        SiteDataFile::WriteTime(writer, file->ModificationTime());
        const uint32_t flags = (file->StoredFlag() ? cStoredFlag : 0) | (file->SideLined() ? cSideLinedFlag : 0);
        writer << BigEndian<4>(flags);
        if (file->SideLined()) {
            const SideLinedState& state = file->GetSideLinedState();
            writer << BigEndian<4>(state.count);
            for (uint32_t i = 0; i < state.count; ++i) {
                const auto flat = SiteDataFile::Flatten(state.fingerprints[i]);
                writer << ConstData(flat.data(), SiteDataFile::cFingerprintSize);
            }
            continue;
        }
        file->GetNotationFile().WriteNotations(writer);
    }
}

void ReadBlock(Site& site, FileReader& reader, uint32_t notationLayout) {
    const auto layout = static_cast<Notation::NotationBufferType>(notationLayout);
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    for (uint32_t i = 0; i < count; ++i) {
        Stringy name;
        ReadStringy(name, reader);
        uint32_t length = 0;
        reader >> BigEndian<4>(length);
        const Instant time = SiteDataFile::ReadTime(reader);
        uint32_t flags = 0;
        reader >> BigEndian<4>(flags);
        const FileLocation location = StoragePath::LocalSiteFile(site.SiteDirectory(), name.CString());
        FileItem item;
        // A name that is not one component of the site directory would let
        // the stored file reach outside it: treated as a file that is gone.
        if (!IsSingleComponent(name) || !item.TryToGet(location) || !item.IsFile()) {
            if (flags & cSideLinedFlag) {
                SkipSideLinedState(reader);
            } else {
                NotationFile::SkipNotations(reader, layout);
            }
            continue;
        }
        // The file links itself into the site's chain, which owns it from here.
        MessageFile& file = *new MessageFile(&site, location, length, time);
        file.SetStoredFlag((flags & cStoredFlag) != 0);
        if (!(flags & cSideLinedFlag)) {
            RestoreNotations(file, reader, layout);
            continue;
        }
        SideLinedState state;
        if (ReadSideLinedState(reader, state)) {
            file.GetSideLinedState() = state;
            EMsg::DebugMessage("Loading file to side line.", location);
            file.SetSideLined(true);
        }
        // Parsed again at the next walk either way.
        file.SetFileMissing(true);
    }
}

void ClearActionStateType(const Site& site) {
    AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        MessageLocation& item = index.Record(i);
        if (!item.Has(cStaleActionStateItem) || item.GetSite() != &site || !index.IsLeafOrGroupLeader(item, i))
            continue;
        NotationReference notation(item);
        if ((item.Has(Notation::cRelevant) || notation->DateFalse() != Instant()) && !item.Has(Notation::cUserNotify))
            item.SetUserNotify(true);
        notation.SetMutable()->ActionState().flagWord &= static_cast<uint16_t>(~cStaleActionStateBits);
    }
}

void SetFileMissing(MessageFile& file, bool missing) { file.SetFileMissing(missing); }

void SetSideLined(MessageFile& file, bool sideLined) { file.SetSideLined(sideLined); }

}  // namespace SiteContentFiles
