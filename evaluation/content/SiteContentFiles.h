// SiteContentFiles: the content index's answers to the sites layer's content
// hooks (sites/SiteContentHooks.h) about a site's content files: its chain
// of MessageFile objects (owned by the chain, see MessageFile.h), the
// content-file block of its site data file and the item state the index
// keeps for it. agent/hooks/SiteHooks.cpp puts these into the hook table.
// Stateless functions; main thread only.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class DataWriter;
class FileReader;
class MessageFile;
class Site;

namespace SiteContentFiles {

// The head of the site's chain (newest first), or null; the next file, or null.
MessageFile* First(const Site& site);
MessageFile* Next(const MessageFile& file);
// The site's file at location, or null.
MessageFile* Find(const Site& site, const FileLocation& location);
// MessageFile::AddMessageFile.
MessageFile* Add(Site& site, const FileLocation& location);
// Destroys the file; it unlinks itself and removes its notation file.
void Delete(MessageFile* file);
// The site's files; with missingOnly, those missing and not side-lined.
uint32_t Count(const Site& site, bool missingOnly);
// Takes every file of the site out of the content index and destroys it.
// Never throws.
void Release(Site& site);
// AdviceList::FlushDirty for the site.
void FlushItemState(const Site& site);
// The content-file block of the site data file (SiteDataFile.h): the count,
// then per file its name, length, time, flags word (bit 0 the stored flag,
// bit 1 side-lined) and either its side-lined fingerprints or its notation
// records.
void WriteBlock(const Site& site, DataWriter& writer);
// Reads the block back: a file that is gone, or whose name is not one
// component of the site directory, is skipped; a block of notations that
// cannot be restored leaves its file to be parsed again. Throws the
// reader's errors.
void ReadBlock(Site& site, FileReader& reader, uint32_t notationLayout);
// Clears the action-state bits that site data files of versions 1.0.5 and
// 1.0.6 left set in the site's leaf and group-leader items, asking for the
// user's notice of those that are relevant or were ever false.
void ClearActionStateType(const Site& site);
void SetFileMissing(MessageFile& file, bool missing);
void SetSideLined(MessageFile& file, bool sideLined);

}  // namespace SiteContentFiles
