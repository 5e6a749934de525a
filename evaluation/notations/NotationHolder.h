// NotationHolder: carries the notations of content files over while they are
// re-read or replaced. Adding a file remembers its leaf and group records,
// moves its notation file to the ".tmp" name beside it and starts an empty
// one; TransferNotation then gives each item of the new content its previous
// state by item id. Commit keeps the new notation files; a holder destroyed
// without Commit moves every previous notation file back, record count
// included. Files added with PrepareToDelete are deleted from their sites
// after a commit. Main thread only; the content files must outlive the
// holder (those it deletes excepted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sites/Notation.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileReadingPath.h"

class MessageFile;
class NotationFile;
class Site;

class NotationHolder {
public:
    NotationHolder() = default;
    explicit NotationHolder(MessageFile& file);
    ~NotationHolder();
    NotationHolder(const NotationHolder&) = delete;
    NotationHolder& operator=(const NotationHolder&) = delete;

    // Remembers the file's records and moves its notation file aside.
    // Failures of the file layer pass on, the file left as it was.
    void Add(MessageFile& file);
    // As Add; after a commit the content file is deleted from its site.
    void PrepareToDelete(MessageFile& file);

    // The notation of item id, now at indexInFile of file: its previous state
    // when a remembered record has that id (a leaf or a group leader), else a
    // fresh one (an item that is neither is set relevant). Written to the
    // file's new notation file (MessageFileError when that fails); returns
    // its flag word.
    MessageFlags TransferNotation(MessageFile& file, const unsigned long long& id, unsigned long indexInFile,
                                  const PersistentMessageLocationData& data, bool isGroupLeader);

    // For every remembered record not transferred: removed (id, site) when given,
    // and, for one that was relevant or had been made not relevant, a line
    // "-<id>\r\n" (it had UserNotify) or "!<id>\r\n" appended to removedList.
    void TransferRemaining(const FileLocation& removedList, void (*removed)(unsigned long long id, const Site& site));

    void Commit() { m_committed = true; }

    // The ".tmp" name beside a ".dat" notation file (its last extension
    // replaced, or ".tmp" added when it has none).
    static FileLocation TemporaryLocation(const FileLocation& notationFile);

private:
    static constexpr uint8_t cTransferred = 0x1, cUserNotify = 0x2, cListRemoved = 0x4;

    struct Entry {
        uint64_t id;
        uint32_t record;
        uint8_t marks;
    };
    struct Item {
        MessageFile* file;
        bool deleteAfterCommit;
        FileLocation previous;
        bool previousExisted;
        uint32_t previousCount;
        std::vector<Entry> entries;
    };

    void AddItem(MessageFile& file, bool deleteAfterCommit);
    bool ReadPrevious(const Item& item, uint32_t record, NotationBuffer& buffer);

    std::vector<std::unique_ptr<Item>> m_items;
    bool m_committed = false;
    // The previous notation file open for reading while transfers use it.
    std::string m_openPrevious;
    FileReadingPath m_previousPath;
};
