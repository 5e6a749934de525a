// MergeContentFile: writes one content file into a benchmark's scratch
// storage and merges it into the process's content index with its
// notations, as gathering does; the benchmarks of the action manager build
// their indexes with it. Aborts on any failure (a benchmark has no one to
// report to). The returned file must outlive the index's use of it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace benchsupport {

inline void NoRemovedNotations(unsigned long long, const Site&) {}

// The file "actions.zkm" in directory holding text, merged for site.
inline std::unique_ptr<MessageFile> MergeContentFile(Site& site, const std::string& directory,
                                                     const std::string& text) {
    std::filesystem::create_directories(
        StoragePath::SiteNotationLocation(
            StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(site.Name().CString())))
            .FullPathName());
    const std::string path = directory + "/actions.zkm";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::abort();
    std::fclose(out);
    auto file = std::make_unique<MessageFile>(&site, FileLocation(path.c_str()));
    file->SetFileMissing(false);
    AdviceList& list = AdviceList::TheAdviceList();
    NotationHolder holder(*file);
    {
        MergeAdvisoryReceiver receiver(holder, list, *file);
        if (!list.ReadAdviceFile(receiver)) std::abort();
    }
    holder.TransferRemaining(FileLocation((directory + "/removed").c_str()), &NoRemovedNotations);
    holder.Commit();
    return file;
}

}  // namespace benchsupport
