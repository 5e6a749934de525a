// The content-file reader as gathering drives it, on arbitrary files: the
// bytes are written as a site's content file and merged into the content
// index (AdviceList::ReadAdviceFile into a MergeAdvisoryReceiver with a
// NotationHolder), twice, the second time carrying the first pass's
// notations over. The index must hold one complete record per message, in
// order, each record's parent before it inside the same file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

struct Scratch {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ziv-merge-fuzz-" + std::to_string(getpid()));
    Site site{"S", "http://relay.example/s"};

    Scratch() {
        std::filesystem::create_directories(root);
        StoragePath::SetStorageLocation(FileLocation(root.c_str()));
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

void CheckRecords(AdviceList& list, MessageFile& file) {
    const uint32_t first = list.StartFile(file);
    for (uint32_t i = first; i < list.GetLength(); ++i) {
        const MessageLocation& record = list[i];
        if (&record.File() != &file) abort();
        if (record.IndexInFile() != i - first) abort();
        if (record.ParentOffset() > i - first) abort();  // the parent lies in this file
        if (i > first && record.ParentOffset() == 0) abort();  // only the outermost has none
        if (!record.Has(MessageLocation::cComplete)) abort();
        if (record.GetRange().begin > record.GetRange().end) abort();
    }
}

// One merge; false when the reader refused the file.
bool Merge(AdviceList& list, MessageFile& file) {
    NotationHolder holder(file);
    try {
        MergeAdvisoryReceiver receiver(holder, list, file);
        list.ReadAdviceFile(receiver);
    } catch (const DebuggableException&) {
        list.Problematic(file, true);
        return false;
    }
    holder.Commit();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    Scratch& scratch = TheScratch();
    std::filesystem::create_directories(
        StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
            .FullPathName());
    const std::filesystem::path path = scratch.root / "content.zkm";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        auto file = std::make_unique<MessageFile>(&scratch.site, FileLocation(path.c_str()));
        file->SetFileMissing(false);
        AdviceList& list = AdviceList::TheAdviceList();
        if (Merge(list, *file)) {
            CheckRecords(list, *file);
            const uint32_t count = list.GetLength();
            list.FlushDirty(scratch.site);
            list.Problematic(*file, true);
            file->SetFileMissing(false);
            if (!Merge(list, *file)) abort();  // what was read once reads again
            CheckRecords(list, *file);
            if (list.GetLength() != count) abort();
        }
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }
    std::filesystem::remove_all(scratch.root);
    return 0;
}
