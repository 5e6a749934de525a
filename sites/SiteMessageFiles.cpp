// The content-file chain of a site and its block in the site data file,
// kept by the content index through the content hooks.
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"

MessageFile* Site::FirstMessageFile() const { return SiteContentHooks::The().FirstFile(*this); }

MessageFile* Site::AddMessageFile(const FileLocation& location) {
    m_changed = true;
    return SiteContentHooks::The().AddFile(*this, location);
}

MessageFile* Site::FindMessageFile(const FileLocation& location) const {
    return SiteContentHooks::The().FindFile(*this, location);
}

void Site::DeleteMessageFile(MessageFile* file) {
    m_changed = true;
    SiteContentHooks::The().DeleteFile(file);
}

uint32_t Site::MessageFileCount() const { return SiteContentHooks::The().FileCount(*this, false); }

uint32_t Site::FileMissingCount() const { return SiteContentHooks::The().FileCount(*this, true); }

void Site::ReleaseMessageFiles() { SiteContentHooks::The().ReleaseFiles(*this); }

void Site::FlushItemState() const { SiteContentHooks::The().FlushItemState(*this); }

void Site::WriteSiteMessageFileInfo(DataWriter& writer) const { SiteContentHooks::The().WriteFileBlock(*this, writer); }

void Site::ReadSiteMessageFileInfo(FileReader& reader, uint32_t notationLayout) {
    SiteContentHooks::The().ReadFileBlock(*this, reader, notationLayout);
}

void Site::ClearActionStateType() { SiteContentHooks::The().ClearActionStateType(*this); }
