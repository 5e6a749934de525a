// SiteContentHooks: what the sites layer asks of the content index and the
// background evaluation above it, as one process-wide table of function
// pointers. Sites keep their content files (MessageFile, defined by the
// content index) only through these calls, and the gather reaches the
// evaluation through them. Until agent start-up fills the table
// (InstallSiteHooks in agent/hooks/SiteHooks.h) every entry answers "nothing
// there": a site has no content files, its content-file block is empty,
// nothing is held or evaluated, no stored masthead is read. Main thread
// only, like the gather and the content index (checked in debug builds);
// tests restore it with a HookOverride<SiteContentHooks>.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/hooks/HookTable.h"
#include "foundation/strings/FileLocation.h"

class DataWriter;
class FileReader;
class InspectorContext;
class MessageFile;
class Site;
class SiteMergeContent;
struct SiteMastheadFacts;

// A site data file lists content files while no content index is wired in
// to take them: the site is kept as it is for a later load.
ZIV_EXCEPTION_CLASS(NoContentIndex, DebuggableException);

// What the evaluation of a file list's site-level relevance came to.
enum class SiteRelevance {
    cNotEvaluated,  // no engine context, text the engine refused, a failed evaluation
    cRelevant,
    cNotRelevant,
};

struct SiteContentHooks {
    // The site's content-file chain, newest first: the head, or null.
    MessageFile* (*FirstFile)(const Site& site);
    // The next file of the chain, or null.
    MessageFile* (*NextFile)(const MessageFile& file);
    // The file of the site at location, or null.
    MessageFile* (*FindFile)(const Site& site, const FileLocation& location);
    // A new, never parsed file of the site at location; null when none can
    // be made for it (its notation file is in use).
    MessageFile* (*AddFile)(Site& site, const FileLocation& location);
    // Destroys the file (it unlinks itself from its site's chain).
    void (*DeleteFile)(MessageFile* file);
    // The files of the site; with missingOnly those marked missing and not
    // side-lined.
    uint32_t (*FileCount)(const Site& site, bool missingOnly);
    // Tells the content index every file of the site is gone and destroys
    // them. Never throws.
    void (*ReleaseFiles)(Site& site);
    // Writes out the pending item state of the site's files.
    void (*FlushItemState)(const Site& site);
    // The content-file block of the site data file: the count, then each
    // file's name, length, time, flags and notations (or side-lined state).
    void (*WriteFileBlock)(const Site& site, DataWriter& writer);
    // Reads that block (notation records in the given layout) back into the
    // site's chain. Throws the reader's errors; the default throws
    // NoContentIndex for a block that lists any file.
    void (*ReadFileBlock)(Site& site, FileReader& reader, uint32_t notationLayout);
    // Clears the action-state bits that site data files of versions 1.0.5
    // and 1.0.6 left set in the site's items.
    void (*ClearActionStateType)(const Site& site);
    void (*SetFileMissing)(MessageFile& file, bool missing);
    void (*SetSideLined)(MessageFile& file, bool sideLined);
    // The content index's side of one merge (SiteMergeContent.h).
    std::unique_ptr<SiteMergeContent> (*BeginMerge)();

    // Holds the background evaluation still while a content file it may be
    // reading is replaced or taken away, and lets it go again; the release
    // never throws.
    void (*HoldEvaluation)();
    void (*ReleaseEvaluation)();
    // Deletes the site with the background evaluation held (by default
    // Site::DeleteSite). Never throws.
    void (*DeleteSite)(Site& site);
    // The evaluation pacing starts its next pass soon.
    void (*RestartEvaluationFast)();
    // A new action-site version arrived: the pacing treats actions first.
    void (*SetProcessingAction)();
    // The engine context in which file lists' site-level relevance is
    // evaluated; null while the engine is not bound.
    InspectorContext* (*EvaluationContext)();
    // Evaluates a site-level relevance text in context, for the site and no
    // item. Throws InspectorInterruption and the engine's exceptions.
    SiteRelevance (*EvaluateSiteRelevance)(const Site& site, ConstData relevance, InspectorContext* context);
    // The content file holds the content item of the action with this id.
    // Throws the file layer's and the content readers' exceptions.
    bool (*ActionExistsInFile)(const FileLocation& file, uint64_t actionId);
    // Reads and verifies the stored masthead file of a content or master
    // action site into facts; throws the masthead reader's exceptions. The
    // default reads nothing and answers false: without a reader the stored
    // URL cannot be checked, and the site is kept as it was stored.
    bool (*ReadMasthead)(const FileLocation& mastheadFile, SiteMastheadFacts& facts);
    // Drops the stored global results a revised "columns_qid" makes
    // obsolete. Throws DebuggableException.
    void (*PurgeRevisedResults)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const SiteContentHooks cDefaults;
    static SiteContentHooks& The() { return HookTable<SiteContentHooks>::The(); }
    static const SiteContentHooks& Defaults() { return cDefaults; }
};

// Holds the background evaluation (SiteContentHooks::HoldEvaluation) for
// its lifetime.
class HeldEvaluation {
public:
    HeldEvaluation() { SiteContentHooks::The().HoldEvaluation(); }
    ~HeldEvaluation() { SiteContentHooks::The().ReleaseEvaluation(); }
    HeldEvaluation(const HeldEvaluation&) = delete;
    HeldEvaluation& operator=(const HeldEvaluation&) = delete;
};
