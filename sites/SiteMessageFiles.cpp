// The content-file chain of a site and its block in the site data file,
// kept by the content index through the content hooks.
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"

MessageFile* Site::FirstMessageFile() const { return SiteContentHooks::The().firstFile(*this); }

MessageFile* Site::AddMessageFile(const FileLocation& location) {
    m_changed = true;
    return SiteContentHooks::The().addFile(*this, location);
}

MessageFile* Site::FindMessageFile(const FileLocation& location) const {
    return SiteContentHooks::The().findFile(*this, location);
}

void Site::DeleteMessageFile(MessageFile* file) {
    m_changed = true;
    SiteContentHooks::The().deleteFile(file);
}

uint32_t Site::MessageFileCount() const { return SiteContentHooks::The().fileCount(*this, false); }

uint32_t Site::FileMissingCount() const { return SiteContentHooks::The().fileCount(*this, true); }

void Site::ReleaseMessageFiles() { SiteContentHooks::The().releaseFiles(*this); }

void Site::FlushItemState() const { SiteContentHooks::The().flushItemState(*this); }

void Site::WriteSiteMessageFileInfo(DataWriter& writer) const { SiteContentHooks::The().writeFileBlock(*this, writer); }

void Site::ReadSiteMessageFileInfo(FileReader& reader, uint32_t notationLayout) {
    SiteContentHooks::The().readFileBlock(*this, reader, notationLayout);
}

void Site::ClearActionStateType() { SiteContentHooks::The().clearActionStateType(*this); }
