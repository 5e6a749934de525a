#include "sites/filelists/STDFileListMaker.h"

void STDFileListMaker::Start(const FileListHeaderSet& headers) {
    if (m_copy) *m_copy = headers;
    STDFileList& list = *m_list;
    list.Reset();
    list.SetFullSiteURL(headers.FullSiteURL());
    list.SetFullSiteSize(headers.FullSiteSize());
    list.SetSiteLevelRelevance(headers.GetSiteLevelRelevance());
    list.SetVersion(headers.Version());
    list.SetSourceVersions(headers.SourceVersions());
    list.SetDiffURL(headers.SiteDifferenceURL(m_callerVersion));
    list.SetUniqueId(headers.UniqueId());
    if (headers.UseActionSiteEpochFlag()) list.SetActionSiteEpoch(headers.ActionSiteEpoch());
    list.SetDisplayName(headers.DisplayName().Ref());
}

void STDFileListMaker::ReceiveFileListEntry(const STDFileItem& item) { m_list->AddItem(item); }
