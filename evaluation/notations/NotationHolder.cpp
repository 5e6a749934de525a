/*
 * Carries item states across a rewrite of notation files by keeping a small index in memory and
 * the full records on disk. AddItem scans the old file into entries of id, record number and
 * marks, then moves the file aside; TransferNotation looks an id up in those entries and reads the
 * whole record back through ReadPrevious. TransferRemaining reports the entries still unmarked, so
 * it belongs after the last transfer. The destructor finishes the work: after Commit it removes
 * the moved files, otherwise it puts them back, so Commit must come before the holder goes out of
 * scope.
 */
#include "evaluation/notations/NotationHolder.h"

#include <cstring>

#include "sites/MessageFileError.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationFile.h"
#include "sites/Site.h"
#include "foundation/bytes/ByteOrder.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

namespace {

// Decodes four record bytes as big-endian whatever the host order: 00 00 01 02 gives 258.
uint32_t U32(const byte* at) {
    uint32_t value = 0;
    ConstData(at, 4) >> BigEndian<4>(value);
    return value;
}

}  // namespace

FileLocation NotationHolder::TemporaryLocation(const FileLocation& notationFile) {
    std::string path = notationFile.FullPathName();
    const char* name = notationFile.Name();
    // The search covers the file name only, so a dot in a directory name is not taken for the
    // extension. A dot in first place does not count either: "12.dat" becomes "12.tmp", but ".dat"
    // becomes ".dat.tmp".
    const char* dot = std::strrchr(name, '.');
    if (dot && dot != name)
        path.resize(path.size() - std::strlen(dot));
    return FileLocation((path + ".tmp").c_str());
}

NotationHolder::NotationHolder(MessageFile& file) { Add(file); }

void NotationHolder::Add(MessageFile& file) { AddItem(file, false); }

void NotationHolder::PrepareToDelete(MessageFile& file) { AddItem(file, true); }

void NotationHolder::AddItem(MessageFile& messageFile, bool deleteAfterCommit) {
    // Changed notations go to the file before it is read and moved aside.
    NotationCache::TheNotationCache().ReleaseAll(messageFile);
    NotationFile& file = messageFile.GetNotationFile();
    // An ordinary close may leave the descriptor open on the idle list; the file has to be really
    // closed before it is moved.
    file.RealClose();
    auto item = std::make_unique<Item>();
    item->file = &messageFile;
    item->deleteAfterCommit = deleteAfterCommit;
    item->previous = TemporaryLocation(file.Location());
    // Kept because the count is set to 0 below and the destructor needs the old one for a
    // rollback.
    item->previousCount = file.RecordCount();
    FileItem existing;
    item->previousExisted = existing.TryToGet(file.Location());
    if (item->previousExisted && item->previousCount > 0) {
        FileReadingPath path;
        path.OpenExisting(file.Location());
        FileReader reader(path, 0);
        uint32_t groupStart = 0, groupEnd = 0;
        bool haveGroup = false;
        // Leaves are all remembered, groups only when they do not lie within the last remembered
        // group. With a group at 100 to 900 remembered, one at 200 to 400 is skipped as nested,
        // and one at 950 to 1200 is remembered and becomes the new range to compare with. This
        // relies on an outer group's record coming before those of its inner groups.
        for (uint32_t i = 0; i < item->previousCount; ++i) {
            NotationBuffer b;
            reader >> Data(b.data(), cNotationBufferSize);
            const uint32_t flags = U32(b.data());
            const uint32_t start = U32(b.data() + 4), end = U32(b.data() + 8);
            bool remember = (flags & Notation::cLeaf) != 0;
            if (!remember && (flags & Notation::cMultiActionGroup) &&
                !(haveGroup && start >= groupStart && end <= groupEnd)) {
                remember = true;
                haveGroup = true;
                groupStart = start;
                groupEnd = end;
            }
            if (!remember)
                continue;
            uint64_t id = 0;
            ConstData(b.data() + 16, 8) >> BigEndian<8>(id);
            uint16_t actionFlags = 0;
            ConstData(b.data() + 48, 2) >> BigEndian<2>(actionFlags);
            uint8_t marks = 0;
            if (flags & Notation::cUserNotify)
                marks |= cUserNotify;
            // Either of the two action flag bits withholds the mark, so TransferRemaining writes
            // no line for such an item although its callback still runs.
            if (((flags & Notation::cRelevant) || U32(b.data() + 28) != 0) && !(actionFlags & (0x10 | 0x8)))
                marks |= cListRemoved;
            item->entries.push_back({id, i, marks});
        }
    }
    if (item->previousExisted)
        FileUtilities::ForceMoveFile(file.Location(), item->previous);
    // Reached only when the move succeeded. A failure before this point leaves the count alone and
    // the item out of m_items, so the destructor does not try to restore a file that was never
    // moved.
    file.SetRecordCount(0);
    m_items.push_back(std::move(item));
}

// Fetches one full record from a moved file, keeping that file open between calls because
// successive transfers mostly hit the same one. A failure is reported as false, and the caller
// then goes on with a fresh notation.
bool NotationHolder::ReadPrevious(const Item& item, uint32_t record, NotationBuffer& buffer) {
    try {
        if (m_openPrevious != item.previous.FullPathName()) {
            // Cleared before the open, so that a failed open is not taken for an open file by the
            // next call.
            m_openPrevious.clear();
            m_previousPath.OpenExisting(item.previous);
            m_openPrevious = item.previous.FullPathName();
        }
        // The cast makes the product 64 bits wide. Records are 104 bytes, so record 3 starts at
        // byte 312.
        FileReader reader(m_previousPath, static_cast<uint64_t>(record) * cNotationBufferSize);
        reader >> Data(buffer.data(), cNotationBufferSize);
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}

MessageFlags NotationHolder::TransferNotation(MessageFile& file, const unsigned long long& id,
                                              unsigned long indexInFile, const PersistentMessageLocationData& data,
                                              bool isGroupLeader) {
    Notation notation(id, data);
    // Enclosing messages that lead no group were not remembered by AddItem, so there is nothing to
    // look up for them.
    if (!(data.flags & Notation::cLeaf) && !isGroupLeader) {
        notation.SetRelevant(true);
    } else {
        // Files are searched in the order they were added, and the first unused entry with the id
        // wins. When an id occurs twice, the first item takes the first record and the second item
        // the next one.
        for (const auto& item : m_items) {
            bool found = false;
            for (Entry& entry : item->entries) {
                if (entry.id != id || (entry.marks & cTransferred))
                    continue;
                // Marked before the record is read: the item still exists in the new content, so
                // it must not be reported as removed even when its old state cannot be read.
                entry.marks |= cTransferred;
                NotationBuffer buffer;
                if (ReadPrevious(*item, entry.record, buffer))
                    notation.Transfer(buffer);
                found = true;
                break;
            }
            if (found)
                break;
        }
    }
    file.GetNotationFile().Write(notation, static_cast<uint32_t>(indexInFile));
    return notation.Flags();
}

void NotationHolder::TransferRemaining(const FileLocation& removedList,
                                       void (*removed)(unsigned long long id, const Site& site)) {
    FileWritingPath list;
    FileWriter writer;
    for (const auto& item : m_items) {
        for (const Entry& entry : item->entries) {
            if (entry.marks & cTransferred)
                continue;
            // An item whose file has no site gets no callback but can still get its line in the
            // list.
            if (removed && item->file->GetSite())
                removed(entry.id, *item->file->GetSite());
            if (!(entry.marks & cListRemoved))
                continue;
            // Opened at the first line to write, so a run with nothing to list does not create the
            // file. Writing starts at the current length, which keeps earlier lines.
            if (!list.IsOpen()) {
                list.OpenExistingOrNew(removedList, AdviceFileTypes::Miscellany());
                writer.Start(list, list.Length());
            }
            std::string line((entry.marks & cUserNotify) ? "-" : "!");
            line += std::to_string(entry.id);
            line += "\r\n";
            writer << ConstData(line);
        }
    }
}

NotationHolder::~NotationHolder() {
    try {
        // Closed first, because the file it holds open may be one that is deleted or moved below.
        m_previousPath.Close();
    } catch (const DebuggableException&) {
        // Only read from: nothing is lost when closing it fails.
    }
    for (const auto& item : m_items) {
        try {
            NotationFile& file = item->file->GetNotationFile();
            if (m_committed) {
                if (item->previousExisted)
                    FileUtilities::ForceNonexistence(item->previous);
                continue;
            }
            // Cached notations of the new content are released while the new file is still in
            // place; released after the move, their changes could be written into the restored
            // file.
            NotationCache::TheNotationCache().ReleaseAll(*item->file);
            file.RealClose();
            if (item->previousExisted) {
                FileUtilities::ForceMoveFile(item->previous, file.Location());
            } else {
                // There was no notation file before, so one created by the transfers is removed
                // again.
                FileItem created;
                if (created.TryToGet(file.Location()))
                    FileUtilities::DeleteFile(file.Location());
            }
            file.SetRecordCount(item->previousCount);
        } catch (const DebuggableException&) {
            // One file that cannot be restored does not stop the others.
        }
    }
    if (!m_committed)
        return;
    // A second pass, so content files are deleted only after the moved notation files were dealt
    // with through them.
    for (const auto& item : m_items) {
        if (!item->deleteAfterCommit)
            continue;
        // The site owns its files: deleting one unlinks it from the site
        // and removes its notation file.
        try {
            // The site is reached through the content file and so must be marked before the file
            // is deleted.
            if (Site* site = item->file->GetSite())
                site->SetChanged();
            delete item->file;
        } catch (const DebuggableException&) {
            // The next file is deleted all the same.
        }
    }
}
