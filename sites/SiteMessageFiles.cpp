// The content-file chain of a site and its block in the site data file.
#include <cstring>

#include "evaluation/MessageFileError.h"
#include "evaluation/MessageLocation.h"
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

MessageFile* Site::FirstMessageFile() const { return MessageFile::First(this); }

MessageFile* Site::AddMessageFile(const FileLocation& location) {
    m_changed = true;
    return MessageFile::AddMessageFile(*this, location);
}

MessageFile* Site::FindMessageFile(const FileLocation& location) const {
    for (MessageFile* file = FirstMessageFile(); file; file = file->Next()) {
        if (file->Location() == location) return file;
    }
    return nullptr;
}

void Site::DeleteMessageFile(MessageFile* file) {
    m_changed = true;
    delete file;
}

uint32_t Site::MessageFileCount() const {
    uint32_t count = 0;
    for (MessageFile* file = FirstMessageFile(); file; file = file->Next()) ++count;
    return count;
}

uint32_t Site::FileMissingCount() const {
    uint32_t count = 0;
    for (MessageFile* file = FirstMessageFile(); file; file = file->Next()) {
        if (file->FileMissing() && !file->SideLined()) ++count;
    }
    return count;
}

void Site::ReleaseMessageFiles() {
    while (MessageFile* file = FirstMessageFile()) {
        try {
            AdviceList::TheAdviceList().Problematic(*file, false);
        } catch (...) {
            // The file goes either way; the index forgets it with its records.
        }
        delete file;
    }
}

void Site::FlushItemState() const { AdviceList::TheAdviceList().FlushDirty(*this); }

void Site::WriteSiteMessageFileInfo(DataWriter& writer) const {
    const uint32_t count = MessageFileCount();
    writer << BigEndian<4>(count);
    for (MessageFile* file = FirstMessageFile(); file; file = file->Next()) {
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

void Site::ReadSiteMessageFileInfo(FileReader& reader, uint32_t notationLayout) {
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
        const FileLocation location = StoragePath::LocalSiteFile(m_siteDirectory, name.CString());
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
        auto* file = new MessageFile(this, location, length, time);
        file->SetStoredFlag((flags & cStoredFlag) != 0);
        if (!(flags & cSideLinedFlag)) {
            RestoreNotations(*file, reader, layout);
            continue;
        }
        SideLinedState state;
        if (ReadSideLinedState(reader, state)) {
            file->GetSideLinedState() = state;
            EMsg::DebugMessage("Loading file to side line.", location);
            file->SetSideLined(true);
        }
        // Parsed again at the next walk either way.
        file->SetFileMissing(true);
    }
}

void Site::ClearActionStateType() {
    AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        MessageLocation& item = index.Record(i);
        if (!item.Has(cStaleActionStateItem) || item.GetSite() != this || !index.IsLeafOrGroupLeader(item, i))
            continue;
        NotationReference notation(item);
        if ((item.Has(Notation::cRelevant) || notation->DateFalse() != Instant()) && !item.Has(Notation::cUserNotify))
            item.SetUserNotify(true);
        notation.SetMutable()->ActionState().actionFlags &= static_cast<uint16_t>(~cStaleActionStateBits);
    }
}
