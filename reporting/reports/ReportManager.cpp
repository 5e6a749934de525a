#include "reporting/reports/ReportManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <openssl/err.h>

#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/trust/encryption/EncryptionCertificate.h"
#include "crypto/trust/encryption/FipsContextState.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/PropertyManager.h"
#include "evaluation/analyses/ReportFile.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/MessageFileLoop.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/time/RetryTimer.h"
#include "reporting/ReportingHooks.h"
#include "reporting/reports/ActionAnalysisResampler.h"
#include "reporting/reports/DetermineKestleType.h"
#include "reporting/reports/ReportSequenceData.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileAppendingDataSink.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/gathering/GatheredFileListCheck.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/Download.h"
#include "transport/http/messages/PostHeaderHandler.h"

namespace {

// Set by the constructor: whether the process-wide manager has been made.
bool gMade = false;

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

TimeInterval Seconds(uint32_t seconds) { return TimeInterval::Seconds(seconds); }

// now is more than seconds after since, or earlier than it (the clock went
// back).
bool PassedOrWentBack(Instant now, Instant since, uint32_t seconds) {
    return now < since || now > since + Seconds(seconds);
}

bool StopRequested() { return ControlManager::The().GetStopRequest(); }

// The properties are evaluated outside any content item.
constexpr uint32_t cNoReportItem = 0xFFFFFFFF;

constexpr const char* cReportContentType = "application/x-tavrel-itclient-report";
constexpr const char* cReportAgent = "Tavrel ZIVClient";
constexpr const char* cStatusHeader = "x-tavrel-itclient-status:";
// How long the retry timer's settings are trusted before they are read again.
constexpr uint32_t cTimerSettingsSeconds = 3600;

// The name without its extension (".qtp", ".qid" and ".usd" are 4 bytes).
ConstData Stem(const char* name) {
    const ConstData whole(name);
    return whole.Sub(0, whole.Length() - 4);
}

// A results file or fragment into the report; one that cannot be added is
// deleted and passed over.
bool AddOrDrop(ReportFile& report, const FileLocation& file) {
    try {
        report.AddFile(file);
        return true;
    } catch (const FileIOError&) {
        RemoveQuietly(file);
        return false;
    } catch (const BadReportComponent&) {
        RemoveQuietly(file);
        return false;
    }
}

// Whether a site's items go under its own header (a content site) rather
// than the master action site's (action and custom sites).
bool IsContentSite(const Site& site) { return !site.IsAnyActionSite() && !site.IsCustomSite(); }

bool StoredRangeInside(const PersistentMessageLocationData& inner, uint32_t begin, uint32_t end) {
    return begin < end && inner.rangeStart >= begin && inner.rangeEnd <= end;
}

}  // namespace

ReportManager& ReportManager::The() {
    static ProcessWide<ReportManager> manager;
    return *manager;
}

ReportManager::ReportManager() { gMade = true; }

ReportManager::~ReportManager() = default;

bool ReportManager::Exists() { return gMade; }

void ReportManager::EndOfRun() const { EMsg::DebugMessage("ReportManager destructor"); }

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
    const Instant now = Instant::Now();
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

void ReportManager::MarkEveryFileForReport() {
    for (const Site* site = Site::list; site; site = site->Next())
        for (MessageFileLoop files(site); files.Unfinished(); ++files) files.Current().SetStoredFlag(true);
}

void ReportManager::SetRefreshPending() {
    MarkEveryFileForReport();
    m_state.forceColumnUpdate = true;
    m_state.refreshPending = true;
    m_state.partialRefresh = false;
    OptionsManager::The().SetFullReportNeeded(true);
}

void ReportManager::SetPartialRefresh(uint32_t start) {
    if (m_state.refreshPending) return;
    MarkEveryFileForReport();
    m_state.partialRefresh = true;
    m_state.partialRefreshStart = start;
}

void ReportManager::DoWork(ClientMeasureLogger& logger, AuthenticationHandler& credentials) {
    const OptionsManager& options = OptionsManager::The();
    const Instant now = Instant::Now();
    if (m_state.reportPending || m_state.forceReport) {
        if (m_state.forceReport || PassedOrWentBack(now, m_state.lastDoWorkSend, options.MinimumReportInterval())) {
            SendChanges(logger, credentials);
            m_state.lastDoWorkSend = Instant::Now();
        }
    }
    if (PassedOrWentBack(now, m_state.lastAnalysisResample, options.MinimumAnalysisInterval())) {
        try {
            ResampleActionAnalysis(true);
        } catch (const FileIOError&) {
            // The resampler logged it; the next interval tries again.
        }
    }
}

bool ReportManager::SendChanges(ClientMeasureLogger& logger, AuthenticationHandler& credentials) {
    return SendChangesOnce(true, logger, credentials);
}

bool ReportManager::SendAll(ClientMeasureLogger& logger, AuthenticationHandler& credentials) {
    SetRefreshPending();
    return SendChanges(logger, credentials);
}

void ReportManager::ResampleActionAnalysis(bool force) {
    // The next pass is timed from this one, whether it finished or threw.
    ScopeExit stamp([this] { m_state.lastAnalysisResample = Instant::Now(); });
    ActionAnalysisResampler::ResampleActionAnalysis(force);
}

// What the encryption step chose for one report: the setting it read and
// the certificate to encrypt to (none: cleartext).
struct ReportManager::ReportEncryptionChoice {
    OptionsManager::ReportEncryption encryption = OptionsManager::ReportEncryptionNone;
    AutoX509 certificate;
};

// What one report is built from, fixed before its building starts.
struct ReportManager::ReportPlan {
    const Site* master = nullptr;
    bool activations = false;
    Stringy url;
    FileLocation epoch;
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    // The plain copy goes into a file of its own number, never over one.
    FileAppendingDataSink copySink;
    DataReceiver* copy = &DataReceiver::ignore;
};

bool ReportManager::SendChangesOnce(bool commit, ClientMeasureLogger& logger, AuthenticationHandler& credentials) {
    EMsg::VerboseMessage("Entering Reporting Logic.");
    const Instant now = Instant::Now();
    if (!ReportGatesOpen(now)) return false;
    ReportEncryptionChoice choice;
    ReportPlan plan;
    plan.master = MasterActionSite();
    if (!ChooseReportEncryption(now, plan.master, choice)) return false;
    PlanReport(plan);
    try {
        ReportFile report(plan.epoch, plan.rangeStart, plan.rangeEnd, now, plan.activations, choice.certificate.Get(),
                          *plan.copy);
        if (!BuildReport(report, plan, now, logger)) return false;
        if (!PostBuiltReport(report, plan, credentials)) return false;
        if (!commit) return false;
        CommitReportMarks(report, plan, choice, logger);
        return true;
    } catch (const OpenSSLError& error) {
        const std::string line = std::string("Openssl error while building report: ") + error.what();
        Log::MakeEntry(line.c_str());
        SetEncryptReportContext(false, true, line.c_str());
        if (choice.certificate.Get() && choice.encryption == OptionsManager::ReportEncryptionOptional) {
            m_state.skipOptionalEncryptionOnce = true;
        } else {
            m_state.forceReport = false;
            m_state.lastSendAttempt = now;
        }
    } catch (const FileIOError& error) {
        m_state.forceReport = false;
        m_state.lastSendAttempt = now;
        Log::MakeEntry((std::string("Error building or posting report: ") + error.what()).c_str());
    } catch (const std::exception&) {
        Log::MakeEntry("Error building or posting report.");
    }
    return false;
}

bool ReportManager::ReportGatesOpen(Instant now) {
    const ControlManager& control = ControlManager::The();
    if (control.GetClientResetPending()) {
        EMsg::VerboseMessage("Not sending report because client reset is pending.");
        m_state.forceReport = false;
        return false;
    }
    if (control.IsUnregistered()) {
        EMsg::VerboseMessage("Not sending report because client is not registered.");
        m_state.forceReport = false;
        return false;
    }
    if (!m_state.forceReport) {
        const Instant last = m_state.lastSendAttempt;
        const TimeInterval gap = now < last ? last - now : now - last;
        if (gap < Seconds(OptionsManager::The().MinimumReportInterval())) {
            EMsg::VerboseMessage("Not sending report because client minimum report interval has not yet been reached.");
            return false;
        }
    }
    if (AdvicePool::Exists() && AdvicePool::TheAdvicePool().MergeInProgress()) {
        EMsg::VerboseMessage("Not sending report because digest merge in progress.");
        return false;
    }
    if (m_state.lastReportFailure != Instant::Never() && now < GetReportRetryTimer().NextTry()) {
        EMsg::VerboseMessage("Not sending report; waiting for retry interval to timeout.");
        return false;
    }
    return true;
}

bool ReportManager::ChooseReportEncryption(Instant now, const Site* master, ReportEncryptionChoice& choice) {
    const OptionsManager::ReportEncryption encryption = OptionsManager::The().GetReportEncryption();
    choice.encryption = encryption;
    const bool encryptionCompatible = ReportingHooks::The().IsEncryptionCompatible();
    if (encryption == OptionsManager::ReportEncryptionRequired && !encryptionCompatible) {
        m_state.forceReport = false;
        EMsg::VerboseMessage("Not sending report; encryption required and server is not compatible.");
        return false;
    }
    if (encryption == OptionsManager::ReportEncryptionNone) m_state.skipOptionalEncryptionOnce = false;
    const bool required = encryption == OptionsManager::ReportEncryptionRequired;
    const bool skipped = m_state.skipOptionalEncryptionOnce;
    const bool encrypt =
        required || (encryption == OptionsManager::ReportEncryptionOptional && !skipped && encryptionCompatible);
    if (!encrypt) {
        if (!skipped) SetEncryptReportContext(false, false, "");
        m_state.skipOptionalEncryptionOnce = false;
        return true;
    }
    try {
        ClientCpuBudget::The().ForceBalance(0, 0);
        choice.certificate =
            LoadEncryptionCertificate(StoragePath::GetSiteMastheadLocation(master ? master->Name() : Stringy()));
        ClientCpuBudget::The().ForceBalance(0, 0);
        ERR_clear_error();
        SetEncryptReportContext(true, true, "");
    } catch (const std::exception&) {
        m_state.lastSendAttempt = now;
        SetEncryptReportContext(false, true, "Failing to load encryption certificate from masthead.");
        if (required) {
            Log::MakeEntry(
                "Not sending report; encryption required and failure loading encryption certificate from "
                "masthead.");
            m_state.forceReport = false;
            m_state.skipOptionalEncryptionOnce = false;
            return false;
        }
        if (!m_state.certificateFailureLogged) {
            Log::MakeEntry(
                "Failed to load encryption certificate from masthead; optional encryption; sending report in "
                "cleartext.");
            m_state.certificateFailureLogged = true;
        }
    }
    m_state.skipOptionalEncryptionOnce = false;
    return true;
}

void ReportManager::PlanReport(ReportPlan& plan) {
    OptionsManager& options = OptionsManager::The();
    if (options.GetFullReportNeeded()) SetRefreshPending();
    ActionManager::The().PrepareForReport();
    if (AdvicePool::Exists()) AdvicePool::TheAdvicePool().ClearCaches();
    plan.activations = IsActivationsCompatible();
    options.BuildReportUrl(plan.url);
    if (plan.master) plan.epoch = FileLocation(plan.master->SiteDirectory(), cActionSiteEpochFile);
    plan.rangeEnd = options.GetReportSequenceNumber();
    plan.rangeStart =
        m_state.refreshPending ? 0 : (m_state.partialRefresh ? m_state.partialRefreshStart : plan.rangeEnd);
    try {
        const FileLocation copies = options.GetCarbonCopyLocation();
        if (copies.FullPathName()[0] == 0) return;
        FileUtilities::ForceDirectoryExistence(copies);
        const FileLocation copyFile(copies, CarbonCopyName(plan.rangeEnd, ".txt").CString());
        if (!FileItem().TryToGet(copyFile)) plan.copy = &plan.copySink(copyFile, AdviceFileTypes::Text());
    } catch (const std::exception&) {
        plan.copy = &DataReceiver::ignore;
    }
}

bool ReportManager::BuildReport(ReportFile& report, const ReportPlan& plan, Instant now, ClientMeasureLogger& logger) {
    const Site* master = plan.master;
    AddDeletedItems(master, report);
    ResampleActionAnalysis(true);
    AddItemStates(master, report, plan.rangeStart);
    if (master) AddActionResults(*master, report, plan.rangeStart, plan.rangeEnd);

    PropertyManager& properties = PropertyManager::The();
    const bool propertiesDue = properties.PrepareToEvaluateProperties(now, plan.activations);
    if (m_state.forceReport || m_state.partialRefresh || m_state.forceColumnUpdate ||
        FileItem().TryToGet(FileLocation(report.GetPath())) || propertiesDue) {
        m_state.forceReport = false;
        logger.RewindToMark(plan.rangeStart);
        {
            NewEvaluationContext scope(master ? master->GetSiteMap() : nullptr, cNoReportItem, true);
            properties.EvaluateProperties(m_state.ignorePropertySchedules, report, plan.rangeStart, plan.rangeEnd);
        }
        m_state.ignorePropertySchedules = false;
    }
    report.ReportEnd();
    if (!FileItem().TryToGet(FileLocation(report.GetPath()))) {
        EMsg::VerboseMessage("Not sending report because nothing changed on client.");
        m_state.reportPending = false;
        return false;
    }
    return true;
}

bool ReportManager::PostBuiltReport(const ReportFile& report, const ReportPlan& plan,
                                    AuthenticationHandler& credentials) {
    EMsg::DebugMessage("ReportManager - Attempting to post report");
    OptionsManager& options = OptionsManager::The();
    const bool fullReportWasNeeded = options.GetFullReportNeeded();
    options.SetFullReportNeeded(true);
    m_state.lastSendAttempt = Instant::Now();
    if (!PostReport(plan.url.CString(), report.GetPath(), credentials)) {
        NoteFailedPost(Instant::Now());
        if (!fullReportWasNeeded) options.SetFullReportNeeded(false);
        return false;
    }
    m_state.lastSendAttempt = Instant::Now();
    return true;
}

void ReportManager::CommitReportMarks(const ReportFile& report, const ReportPlan& plan,
                                      const ReportEncryptionChoice& choice, ClientMeasureLogger& logger) {
    OptionsManager& options = OptionsManager::The();
    RecordPostedReport(plan.rangeEnd, logger);
    const FileLocation encryptedCopies = options.GetEncryptedCarbonCopyPath();
    if (choice.certificate.Get() && encryptedCopies.FullPathName()[0] != 0)
        CarbonCopyEncryptedReport(FileLocation(report.GetPath()), encryptedCopies, plan.rangeEnd);
    if (plan.master) {
        const FileLocation local = plan.master->LocalDirectory();
        FileLoop fragments;
        for (fragments.WildcardStart(local, "__*.usd"); fragments.Unfinished(); ++fragments)
            RemoveQuietly(fragments.Current());
        FileLoop results;
        for (results.WildcardStart(local, "__*.qtp"); results.Unfinished(); ++results) {
            const std::string reported = MakeString(Stem(results.Item().Name())) + ".qid";
            FileUtilities::ForceMoveFile(results.Current(), FileLocation(local, reported.c_str()));
        }
    }
    SequenceData().Save();
    PropertyManager::The().UpdateReported();
    options.SetFullReportNeeded(false);
}

void ReportManager::RecordPostedReport(uint32_t sequence, ClientMeasureLogger& logger) {
    OptionsManager& options = OptionsManager::The();
    m_state.reportPending = false;
    ResetLastReportFailureTime();
    GetReportRetryTimer().MarkSuccess(Instant::Now());

    if (m_state.refreshPending) options.SetLastFullReportSequenceNumber(sequence);
    m_state.forceColumnUpdate = false;
    m_state.refreshPending = false;
    m_state.partialRefresh = false;
    options.SetReportSequenceNumber(sequence + 1);
    logger.RecordEventReport(ProcessTable::TheProcessTable().SamplingTime(), sequence + 1);
    EMsg::DebugMessage("ReportManager - report sent successfully.");

    AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        MessageLocation& item = index.Record(i);
        if (!item.Has(Notation::cUserNotify)) continue;
        {
            NotationReference notation(item);
            if (notation->ActionState().flagWord & ActionStateFlags::cKindAction) continue;
            notation.SetMutable()->SetReportSequence(sequence);
        }
        index.SetUserNotify(i, false);
    }
    for (Site* site = Site::list; site; site = site->Next()) {
        RemoveQuietly(StoragePath::GetSiteDeletedStoreLocation(site->Name()));
        for (MessageFileLoop files(site); files.Unfinished(); ++files) files.Current().SetStoredFlag(false);
        if (site->Changed()) site->Save();
    }
}

void ReportManager::AddDeletedItems(const Site* master, ReportFile& report) {
    // Content sites' stores first, each under its own header; then those of
    // action and custom sites, under the master action site's.
    for (bool contentSites : {true, false}) {
        for (const Site* site = Site::list; site; site = site->Next()) {
            if (IsContentSite(*site) != contentSites) continue;
            const FileLocation store = StoragePath::GetSiteDeletedStoreLocation(site->Name());
            if (!FileItem().TryToGet(store)) continue;
            report.AddSiteHeader(contentSites ? site : master);
            AddOrDrop(report, store);
        }
    }
}

void ReportManager::AddItemStates(const Site* master, ReportFile& report, uint32_t rangeStart) {
    AdviceList& index = AdviceList::TheAdviceList();
    const Site* headerSite = nullptr;
    for (Site* site = Site::list; site; site = site->Next()) {
        const Site* header = IsContentSite(*site) ? site : master;
        bool written = false;
        try {
            for (uint32_t i = 0; i < index.GetLength(); ++i) {
                MessageLocation& item = index.Record(i);
                if (item.GetSite() != site || !index.IsLeafOrGroupLeader(item, i)) continue;
                const bool marked = item.File().StoredFlag();
                if (!ReportThisKestle(marked, item, rangeStart)) continue;
                if (headerSite != header) {
                    headerSite = header;
                    report.AddSiteHeader(header);
                }
                if (!marked || item.Has(Notation::cUserNotify))
                    report.AddKestleStateDiff(item);
                else
                    report.AddKestleStateAbsolute(item);
                written = true;
            }
        } catch (const FileIOError& error) {
            Log::MakeEntry((std::string("Error building kestle relevance for report: ") + error.what()).c_str());
            EMsg::DebugMessage("Error reporting Kestle state.");
            throw;
        }
        AddProblematicFiles(site, &headerSite, report);
        // Reporting an item may have updated its stored state.
        if (written || site->Changed()) site->Save();
    }
}

ReportSequenceData& ReportManager::SequenceData() {
    if (!m_state.sequenceData)
        m_state.sequenceData =
            std::make_shared<ReportSequenceData>(StoragePath::GetGlobalLocation(), "ReportSequenceData");
    return *m_state.sequenceData;
}

void ReportManager::AddActionResults(const Site& master, ReportFile& report, uint32_t rangeStart, uint32_t rangeEnd) {
    const FileLocation local = master.LocalDirectory();
    ReportSequenceData& data = SequenceData();
    try {
        FileLoop fragments;
        for (fragments.WildcardStart(local, "__*.usd"); fragments.Unfinished(); ++fragments)
            if (!fragments.Item().IsDirectory()) AddOrDrop(report, fragments.Current());
        data.MarkAsUnused();
        bool header = false;
        const auto add = [&](const FileLocation& file, ConstData stem) {
            if (!header) {
                report.AddQuestionResultsHeader(&master, true);
                header = true;
            }
            if (AddOrDrop(report, file)) data.UpdateLastReportNumber(stem, rangeEnd);
        };
        FileLoop fresh;
        for (fresh.WildcardStart(local, "__*.qtp"); fresh.Unfinished(); ++fresh)
            add(fresh.Current(), Stem(fresh.Item().Name()));
        if (rangeStart == rangeEnd) return;
        FileLoop reported;
        for (reported.WildcardStart(local, "__*.qid"); reported.Unfinished(); ++reported) {
            const ConstData stem = Stem(reported.Item().Name());
            const std::string twin = MakeString(stem) + ".qtp";
            if (FileItem().TryToGet(FileLocation(local, twin.c_str()))) continue;
            if (data.SequenceShouldBeReported(stem, rangeStart)) add(reported.Current(), stem);
        }
        data.PurgeUnusedEntries();
    } catch (const FileIOError& error) {
        Log::MakeEntry((std::string("Error collecting parts for report: ") + error.what()).c_str());
        EMsg::DebugMessage("Error collecting other report data.");
        throw;
    }
}

Stringy ReportManager::CarbonCopyName(uint32_t sequence, const char* extension) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", sequence);
    return Stringy(digits) + extension;
}

void ReportManager::CarbonCopyEncryptedReport(const FileLocation& report, const FileLocation& directory,
                                              uint32_t sequence) {
    try {
        FileUtilities::ForceDirectoryExistence(directory);
        const FileLocation copy(directory, CarbonCopyName(sequence, ".enc").CString());
        if (FileItem().TryToGet(copy)) return;
        FileUtilities::CopyFile(report, copy);
    } catch (const std::exception&) {
        // A copy is a convenience for the administrator; the report goes on.
    }
}

bool ReportManager::PostReport(const char* url, const char* path, AuthenticationHandler& credentials) {
    if (!url || !*url) return false;
    PostHeaderHandler headers(cReportAgent, {cStatusHeader, nullptr, nullptr, nullptr, nullptr, nullptr},
                              cReportContentType);
    TransportStatus status;
    try {
        Download post(url, path);
        int reserved = 0;
        status = post.DoDownload(FileLocation(), reserved, false, headers, credentials, nullptr, nullptr,
                                 &StopRequested);
    } catch (const std::exception&) {
        status = TransportStatus(cTransportServerUnavailable);
    }
    const Stringy& answer = headers.Captured(0);
    if (status.GetSuccess() && std::atoi(answer.CString()) == 1) {
        Log::MakeEntry("Report posted successfully.");
        return true;
    }
    Log::MakeEntry((std::string("Error posting report to: ") + url).c_str());
    EMsg::PostReportError(!answer.IsEmpty() ? answer.CString() : status.GetText().CString());
    return false;
}

RetryTimer& ReportManager::GetReportRetryTimer() {
    const OptionsManager& options = OptionsManager::The();
    const Instant now = Instant::Now();
    State& state = m_state;
    if (!state.retryTimer) {
        state.timerMinimum = options.MinimumReportInterval();
        state.timerResist = options.GetResistFailureIntervalSeconds();
        state.timerSettingsRead = now;
        state.retryTimer = std::make_shared<RetryTimer>(Seconds(state.timerMinimum), Seconds(state.timerResist),
                                                        Seconds(state.timerMinimum), Instant::Never(),
                                                        Instant::Never());
        return *state.retryTimer;
    }
    if (PassedOrWentBack(now, state.timerSettingsRead, cTimerSettingsSeconds)) {
        const uint32_t minimum = options.MinimumReportInterval();
        const uint32_t resist = options.GetResistFailureIntervalSeconds();
        if (minimum != state.timerMinimum || resist != state.timerResist)
            state.retryTimer->SetRetryTimes(Seconds(minimum), Seconds(resist), Seconds(minimum));
        state.timerMinimum = minimum;
        state.timerResist = resist;
        state.timerSettingsRead = now;
    }
    return *state.retryTimer;
}

void ReportManager::NoteFailedPost(Instant now) {
    m_state.lastSendAttempt = now;
    GetReportRetryTimer().MarkFailure(now);
    if (m_state.lastReportFailure == Instant::Never()) {
        EMsg::DebugMessage("ReportManager - Post Report First Failure.");
        m_state.lastReportFailure = now;
    } else if (PassedOrWentBack(now, m_state.lastReportFailure, OptionsManager::The().GetResistFailureIntervalSeconds())) {
        EMsg::DebugMessage("ReportManager - Post Report Failure limit exceeded. Triggering registration.");
        m_state.lastReportFailure = Instant::Never();
        ControlManager::The().ForceRegister();
    } else {
        EMsg::DebugMessage("ReportManager - Post Report Failure.  Waiting for limit to be exceeded.");
    }
}
