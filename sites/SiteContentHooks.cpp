#include "sites/SiteContentHooks.h"

#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileReader.h"
#include "sites/Site.h"
#include "sites/gathering/SiteMergeContent.h"

namespace {

// The merge side while no content index is wired in: the site has no
// content files, so there is nothing to carry.
class NoMergeContent : public SiteMergeContent {
public:
    void PrepareToDelete(MessageFile&) override {}
    void Add(MessageFile&) override {}
    void Commit() override {}
    void ReadIntoIndex(MessageFile&) override {}
    void TakeOutOfIndex(MessageFile&) override {}
    void CloseFile(MessageFile&) override {}
    void TransferRemaining(const FileLocation&, RemovalCallback) override {}
};

MessageFile* NoFirstFile(const Site&) { return nullptr; }
MessageFile* NoNextFile(const MessageFile&) { return nullptr; }
MessageFile* NoFile(const Site&, const FileLocation&) { return nullptr; }
MessageFile* NoNewFile(Site&, const FileLocation&) { return nullptr; }
void NoFileToDelete(MessageFile*) {}
uint32_t NoFiles(const Site&, bool) { return 0; }
void NothingToRelease(Site&) {}
void NothingToFlush(const Site&) {}

void WriteEmptyBlock(const Site&, DataWriter& writer) {
    const uint32_t count = 0;
    writer << BigEndian<4>(count);
}

void ReadEmptyBlock(Site&, FileReader& reader, uint32_t) {
    uint32_t count = 0;
    reader >> BigEndian<4>(count);
    if (count != 0) throw NoContentIndex();
}

void NoItems(const Site&) {}
void NoFileState(MessageFile&, bool) {}
std::unique_ptr<SiteMergeContent> MergeNothing() { return std::make_unique<NoMergeContent>(); }
void NothingToHold() {}
void DeleteSiteOnly(Site& site) { Site::DeleteSite(site); }
void NoPacing() {}
InspectorContext* NoContext() { return nullptr; }
SiteRelevance NotEvaluated(const Site&, ConstData, InspectorContext*) { return SiteRelevance::cNotEvaluated; }
bool NoAction(const FileLocation&, uint64_t) { return false; }
void NoResults() {}
bool NoMastheadReader(const FileLocation&, SiteMastheadFacts&) { return false; }

}  // namespace

constinit const SiteContentHooks SiteContentHooks::cDefaults{
    .FirstFile = NoFirstFile,
    .NextFile = NoNextFile,
    .FindFile = NoFile,
    .AddFile = NoNewFile,
    .DeleteFile = NoFileToDelete,
    .FileCount = NoFiles,
    .ReleaseFiles = NothingToRelease,
    .FlushItemState = NothingToFlush,
    .WriteFileBlock = WriteEmptyBlock,
    .ReadFileBlock = ReadEmptyBlock,
    .ClearActionStateType = NoItems,
    .SetFileMissing = NoFileState,
    .SetSideLined = NoFileState,
    .BeginMerge = MergeNothing,
    .HoldEvaluation = NothingToHold,
    .ReleaseEvaluation = NothingToHold,
    .DeleteSite = DeleteSiteOnly,
    .RestartEvaluationFast = NoPacing,
    .SetProcessingAction = NoPacing,
    .EvaluationContext = NoContext,
    .EvaluateSiteRelevance = NotEvaluated,
    .ActionExistsInFile = NoAction,
    .ReadMasthead = NoMastheadReader,
    .PurgeRevisedResults = NoResults,
};
