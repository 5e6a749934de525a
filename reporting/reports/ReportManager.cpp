#include "reporting/reports/ReportManager.h"

#include <string>

#include "actions/items/ActionStateFlags.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/analyses/ReportFile.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/MessageFileLoop.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/bytes/Ascii.h"
#include "reporting/ReportingHooks.h"
#include "reporting/reports/DetermineKestleType.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/gathering/GatheredFileListCheck.h"

namespace {

ReportManager::Clock s_clock = nullptr;

Instant Now() { return s_clock ? s_clock() : Instant::Now(); }

const Site* MasterActionSite() {
    for (const Site* site = Site::list; site; site = site->Next())
        if (site->IsMasterActionSite()) return site;
    return nullptr;
}

bool IsActivationsCompatible() { return ReportingHooks::The().IsActivationsCompatible(); }

// Content files named "question*" (ASCII case ignored) of an action site hold
// the property questions, reported through their results.
bool IsQuestionFile(const MessageFile& file) {
    const ConstData name(file.Location().Name());
    const ConstData prefix("question");
    return name.Length() >= prefix.Length() && Ascii::EqualIgnoringCase(name.Sub(0, prefix.Length()), prefix);
}

// "__<id><extension>" in the directory.
FileLocation ResultsFile(const Site& site, uint64_t id, const char* extension) {
    const std::string name = "__" + std::to_string(id) + extension;
    return FileLocation(site.LocalDirectory(), name.c_str());
}

void RemoveQuietly(const FileLocation& file) {
    try {
        FileUtilities::ForceNonexistence(file);
    } catch (const std::exception&) {
        // The error that brought us here is the one to report.
    }
}

bool StoredRangeInside(const PersistentMessageLocationData& inner, uint32_t begin, uint32_t end) {
    return begin < end && inner.rangeStart >= begin && inner.rangeEnd <= end;
}

}  // namespace

ReportManager& ReportManager::The() {
    static ReportManager& manager = *new ReportManager;
    return manager;
}

void ReportManager::SetClock(Clock clock) { s_clock = clock; }

bool ReportManager::ReportThisKestle(bool refresh, MessageLocation& item, uint32_t rangeStart) {
    const bool notify = item.Has(Notation::cUserNotify);
    if (refresh) {
        NotationReference notation(item);
        if (!notify && notation->ReportSequence() < rangeStart) return false;
        if (!item.Has(Notation::cRelevant) && notation->DateFalse() == Instant()) return false;
    } else if (!notify) {
        return false;
    }
    const Site* site = item.GetSite();
    if (!site || !site->IsAnyActionSite()) return true;

    if (IsQuestionFile(item.File())) return false;
    // A group is never reported by its leader, whatever its kind; its
    // multipart/digest message is one the classifier refuses.
    if (item.Has(Notation::cMultiActionGroup)) return false;
    uint16_t kind = 0;
    {
        NotationReference notation(item);
        if ((notation->ActionState().flagWord & ActionStateFlags::cKindMask) == 0) DetermineKestleType(item, notation);
        kind = notation->ActionState().flagWord;
    }
    if (kind & ActionStateFlags::cKindNewStyleAnalysis) return !IsActivationsCompatible();
    if (kind & ActionStateFlags::cKindAnalysisTemplate) return IsActivationsCompatible();
    if (kind & (ActionStateFlags::cKindAction | ActionStateFlags::cKindAnalysis)) return false;
    return true;
}

bool ReportManager::ReportThisProblematicKestle(const Site* site, const Notation& notation) {
    if ((notation.Flags() & Notation::cRelevant) == 0 && notation.DateFalse() == Instant()) return false;
    if (!site || !site->IsAnyActionSite()) return true;
    const uint16_t kind = notation.ActionState().flagWord;
    if ((kind & ActionStateFlags::cKindMask) == 0) return false;
    if (kind & ActionStateFlags::cKindNewStyleAnalysis) return true;
    if (kind & ActionStateFlags::cKindAnalysisTemplate) return IsActivationsCompatible();
    if (kind & (ActionStateFlags::cKindAction | ActionStateFlags::cKindAnalysis)) return false;
    return true;
}

void ReportManager::AddProblematicFiles(const Site* site, const Site** headerSite, ReportFile& report) {
    const Site* header = site && site->IsAnyActionSite() ? MasterActionSite() : site;
    try {
        for (MessageFileLoop files(site); files.Unfinished(); ++files) {
            MessageFile& file = files.Current();
            if (file.SideLined() || (!file.FileMissing() && !file.FileChanged())) continue;
            NotationFile& notations = file.GetNotationFile();
            uint32_t leaderBegin = 0, leaderEnd = 0;
            for (uint32_t i = 0; i < notations.RecordCount(); ++i) {
                Notation notation;
                notations.Read(notation, i);
                const PersistentMessageLocationData& stored = notation.Location();
                const bool leader = (stored.flags & Notation::cMultiActionGroup) != 0 &&
                                    !StoredRangeInside(stored, leaderBegin, leaderEnd);
                if (leader) {
                    leaderBegin = stored.rangeStart;
                    leaderEnd = stored.rangeEnd;
                }
                if (!leader && (stored.flags & Notation::cLeaf) == 0) continue;
                if (!ReportThisProblematicKestle(site, notation)) continue;
                if (*headerSite != header) {
                    *headerSite = header;
                    report.AddSiteHeader(header);
                }
                report.AddKestleStateAbsolute(notation.Id(), (stored.flags & Notation::cRelevant) != 0);
            }
        }
    } catch (const FileIOError& error) {
        Log::MakeEntry((std::string("Error building report: ") + error.what()).c_str());
    }
}

void ReportManager::UnsubscribeSite(const Site* site) {
    const Site* master = MasterActionSite();
    if (!site || !master) return;
    const Instant now = Now();
    FileLocation fragment;
    for (uint32_t digit = 0; digit < cMaxUnsubscribeFragments && fragment.FullPathName()[0] == 0; ++digit) {
        const std::string name = "__" + std::to_string(digit) + ".usd";
        FileLocation candidate(master->LocalDirectory(), name.c_str());
        if (!FileItem().TryToGet(candidate)) fragment = candidate;
    }
    if (fragment.FullPathName()[0] == 0) return;

    const FileLocation epoch(master->SiteDirectory(), cActionSiteEpochFile);
    ReportFile report(site, epoch, 0, OptionsManager::The().GetReportSequenceNumber(), now);
    report.AddSiteHeader(site->IsCustomSite() ? master : site);
    const FileLocation deleted = StoragePath::GetSiteDeletedStoreLocation(site->Name());
    if (FileItem().TryToGet(deleted)) {
        try {
            report.AddFile(deleted);
        } catch (...) {
            // A store that cannot be copied is not carried over to a later try.
            RemoveQuietly(deleted);
            throw;
        }
        FileUtilities::ForceNonexistence(deleted);
    }
    AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        MessageLocation& item = index.Record(i);
        if (item.GetSite() != site || !index.IsLeafOrGroupLeader(item, i)) continue;
        if (!ReportThisKestle(true, item, 0)) continue;
        if (item.Has(Notation::cRelevant)) item.SetRelevant(false, i, LogMessage::cUnsubscribed);
        if (item.Has(Notation::cUserNotify))
            report.AddKestleStateDiff(item);
        else
            report.AddKestleStateAbsolute(item);
    }
    report.ReportClose();
    FileUtilities::ForceMoveFile(FileLocation(report.GetPath()), fragment);
}

void ReportManager::NotifyDeletionSite(const Site& site) {
    m_deletedSites.push_back(site.Name());
    if (site.IsOperatorSite()) {
        try {
            AdviceList& index = AdviceList::TheAdviceList();
            for (uint32_t i = 0; i < index.GetLength(); ++i) {
                const MessageLocation& item = index[i];
                if (item.GetSite() != &site || !item.Has(MessageLocation::cComplete)) continue;
                if (index.IsLeafOrGroupLeader(item, i)) NotifyDeletionAction(item.Id(), site);
            }
        } catch (const std::exception&) {
            // The fragment below matters more than stray results files.
        }
    }
    if (!site.IsCustomSite() && !site.IsOperatorSite()) return;
    try {
        UnsubscribeSite(&site);
    } catch (const std::exception& error) {
        // The site goes all the same; the server learns of it at the next
        // full report.
        EMsg::DebugMessage("Unsubscribe report failed: ", error.what());
    }
}

void ReportManager::NotifyDeletionAction(uint64_t actionId, const Site&) {
    m_deletedActions.push_back(actionId);
    const Site* master = MasterActionSite();
    if (!master) return;
    for (const char* extension : {".qtp", ".qid"}) {
        try {
            FileUtilities::ForceNonexistence(ResultsFile(*master, actionId, extension));
        } catch (const std::exception&) {
            // A results file that cannot go is reported once more at most.
        }
    }
}
