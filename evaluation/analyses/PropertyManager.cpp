#include "evaluation/analyses/PropertyManager.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <string>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/questions/MemoryFile.h"
#include "evaluation/questions/MemoryFileCloser.h"
#include "evaluation/questions/QidAsker.h"
#include "evaluation/analyses/AnalysisItemReader.h"
#include "evaluation/analyses/AnalysisReceiver.h"
#include "evaluation/analyses/AnalysisTemplateKestleReceiver.h"
#include "evaluation/analyses/AnalysisTemplateReceiver.h"
#include "evaluation/analyses/AnswerReceiver.h"
#include "evaluation/analyses/PropertyListFile.h"
#include "evaluation/analyses/ReportFile.h"
#include "evaluation/analyses/ResultsDiffer.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/streams/LineMaker.h"
#include "formats/url/URL.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "sites/Site.h"
#include "sites/SiteServiceHooks.h"

namespace {

constexpr uint32_t cChunk = 1024;
constexpr uint32_t cResultsBufferSize = 32768;
constexpr uint32_t cMaximumValueLength = 1024;
// The action-flags bit of a notation that makes an item count for the activation hash.
constexpr uint16_t cActivationActionFlag = 0x80;
// The log detail level at which each scan writes its lists.
constexpr uint32_t cListDumpDetail = 200;

bool Stopping() { return ControlManager::The().GetStopRequest(); }

// The class name of the error and the item's id: no byte of the item's text
// reaches the log.
void LogUnreadableItem(const MessageLocation& item, const DebuggableException& error) {
    const std::string line = "PropertyManager: activation or question item " + std::to_string(item.Id()) +
                             " skipped: " + error.what();
    EMsg::DebugMessage(line.c_str());
}

bool LeafAndComplete(const MessageLocation& item) {
    return item.Has(Notation::cLeaf) && item.Has(MessageLocation::cComplete);
}

// "question*.zkm", ASCII case ignored.
bool IsQuestionFile(const MessageFile& file) {
    const ConstData name(file.Location().Name());
    const ConstData prefix("question"), suffix(".zkm");
    if (name.Length() < prefix.Length() + suffix.Length()) return false;
    return Ascii::EqualIgnoringCase(name.Sub(0, prefix.Length()), prefix) &&
           Ascii::EqualIgnoringCase(name.From(name.Length() - suffix.Length()), suffix);
}

bool OnMasterActionSite(const MessageLocation& item) {
    const Site* site = item.GetSite();
    return site && site->IsMasterActionSite();
}

// The path and the recorded time of the item's content file, as the hashes take them.
void HashFile(OpenSSLHash& hash, const MessageFile& file) {
    hash.Receive(ConstData(file.Location().FullPathName()));
    int64_t time = file.ModificationTime().Microseconds();
    byte bytes[8];
    Data(bytes, 8) << BigEndian<8>(time);
    hash.Receive(ConstData(bytes, 8));
}

std::string KeyText(uint64_t key) { return std::to_string(key); }

// One whole results line written by the manager itself.
void WriteLine(LineReceiver& output, uint64_t key, const char* tags, const std::string& text) {
    output.Receive(ConstData(KeyText(key)));
    output.Receive(ConstData(tags));
    output.Receive(ConstData(": "));
    if (!text.empty()) output.Receive(ConstData(text));
    output.ReceiveLineBreak(Range<uint32_t>{});
}

std::string FileErrorText(const FileIOError& error, const char* doing) {
    const char* message = FileErrorMessage::GetErrorMessage();
    return std::string(message && *message ? message : "Unspecified") + " error while " + doing + " property (" +
           std::to_string(error.ErrorNumber()) + ").";
}

}  // namespace

bool operator<(const SiteKestle& a, const SiteKestle& b) {
    const int order = a.siteURL.Compare(b.siteURL);
    if (order != 0) return order < 0;
    return a.itemId < b.itemId;
}

// Finds the analysis items of a known set of (site URL, id) pairs in one
// pass over the index, so that the scan and the evaluation stay linear in
// the index's length whatever the number of properties.
class PropertyManager::ItemFinder {
public:
    explicit ItemFinder(const std::vector<SiteKestle>& wanted) {
        std::set<std::pair<const Site*, uint64_t>> keys;
        std::unordered_set<uint64_t> ids;
        for (const SiteKestle& pair : wanted) {
            const Site* site = SiteOf(pair.siteURL);
            if (!site) continue;
            keys.emplace(site, pair.itemId);
            ids.insert(pair.itemId);
        }
        if (keys.empty()) return;
        // A bit per hashed id rejects almost every record without a look
        // into the id set.
        std::vector<uint64_t> filter(cFilterBits / 64, 0);
        for (uint64_t id : ids) filter[FilterBit(id) / 64] |= uint64_t{1} << (FilterBit(id) % 64);
        AdviceList& list = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < list.GetLength(); ++i) {
            const MessageLocation& item = list[i];
            const uint32_t bit = FilterBit(item.Id());
            if (!(filter[bit / 64] >> (bit % 64) & 1)) continue;
            if (!ids.contains(item.Id()) || !LeafAndComplete(item)) continue;
            const auto key = std::make_pair(static_cast<const Site*>(item.GetSite()), item.Id());
            // emplace keeps the first record of a (site, id): the index order decides.
            if (keys.contains(key)) m_items.emplace(key, i);
        }
    }
    // The first Leaf, Complete item with the id on the site of the URL (one
    // of the wanted pairs); SiteNotFoundError, KestleNotFoundError.
    MessageLocation& Find(ConstData siteURL, uint64_t id) const {
        const Site* site = SiteOf(Stringy(siteURL));
        if (!site) throw SiteNotFoundError();
        const auto found = m_items.find(std::make_pair(site, id));
        if (found == m_items.end()) throw KestleNotFoundError();
        return AdviceList::TheAdviceList().Record(found->second);
    }
    // Null when either is missing.
    MessageLocation* TryFind(ConstData siteURL, uint64_t id) const {
        try {
            return &Find(siteURL, id);
        } catch (const SiteNotFoundError&) {
            return nullptr;
        } catch (const KestleNotFoundError&) {
            return nullptr;
        }
    }

private:
    static constexpr uint32_t cFilterBits = 1 << 16;
    static uint32_t FilterBit(uint64_t id) { return static_cast<uint32_t>((id * 0x9E3779B97F4A7C15ull) >> 48); }

    // Registered sites by URL text, looked up once each.
    const Site* SiteOf(const Stringy& url) const {
        const std::string key(url.CString(), url.GetLength());
        const auto known = m_sites.find(key);
        if (known != m_sites.end()) return known->second;
        const Site* site = Site::FindSite(URL(url.AsConstData()));
        m_sites.emplace(key, site);
        return site;
    }

    mutable std::map<std::string, const Site*> m_sites;
    std::map<std::pair<const Site*, uint64_t>, uint32_t> m_items;
};

PropertyManager& PropertyManager::The() {
    static ProcessWide<PropertyManager> manager{Instant::Now()};
    return *manager;
}

PropertyManager::PropertyManager(Instant base) : m_base(base) {}

PropertyManager::~PropertyManager() { EMsg::DebugMessage("PropertyManager destructor"); }

template <typename Visit>
void PropertyManager::ForEachList(Visit visit) {
    visit(m_global);
    for (AnalysisTemplate& entry : m_templates) visit(entry.list);
}

// ---- scanning ---------------------------------------------------------------

bool PropertyManager::PrepareToEvaluateProperties(Instant now, bool activationsCompatible) {
    if (activationsCompatible != m_activationsCompatible) {
        m_templates.clear();
        m_global.Reset();
        // The lists are rebuilt by the next scan only when it rescans: with
        // the hashes kept, unchanged content would leave them empty.
        m_activationHash = OpenSSLHashValue();
        m_referencedHash = OpenSSLHashValue();
        m_loadPending = true;
        m_activationsCompatible = activationsCompatible;
    }
    ScanAnalyses();
    m_evaluationTime = now;
    if (m_global.NeedToEvaluate(m_evaluationTime, m_base)) return true;
    for (const AnalysisTemplate& entry : m_templates)
        if (entry.list.NeedToEvaluate(m_evaluationTime, m_base)) return true;
    return false;
}

OpenSSLHashValue PropertyManager::ActivationHash() const {
    OpenSSLHash& hash = m_scanHash;
    hash(SHA1()).Start();
    const AdviceList& list = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < list.GetLength(); ++i) {
        const MessageLocation& item = list[i];
        if (!LeafAndComplete(item)) continue;
        bool counts = false;
        if (item.Has(Notation::cRelevant) && item.Has(Notation::cAnalysis)) counts = true;
        if (!counts && item.Has(Notation::cRelevant)) {
            NotationReference notation(item);
            counts = (notation->ActionState().flagWord & cActivationActionFlag) != 0;
        }
        if (!counts) counts = OnMasterActionSite(item) && IsQuestionFile(item.File());
        if (counts) HashFile(hash, item.File());
    }
    hash.ReceiveEnd();
    return hash.Value();
}

void PropertyManager::ScanAnalyses() {
    const OpenSSLHashValue activations = ActivationHash();
    const bool rescan = !(activations == m_activationHash);
    if (rescan) {
        // The hash is kept only once the rescan is through: a rescan ended
        // by a stop request or a reader's error is done again next time.
        m_activationHash = OpenSSLHashValue();
        const bool allRead = RescanActivations();
        if (Stopping()) return;
        if (allRead) m_activationHash = activations;
    }
    const std::vector<SiteKestle> pairs = ReferencedAnalyses();
    const ItemFinder finder(pairs);
    const OpenSSLHashValue referenced = ReferencedHash(finder, pairs);
    if (rescan || !(referenced == m_referencedHash)) {
        m_referencedHash = referenced;
        for (const SiteKestle& pair : pairs) {
            MessageLocation* item = finder.TryFind(pair.siteURL.AsConstData(), pair.itemId);
            if (!item) continue;
            ClientCpuBudget::The().Balance(0);
            try {
                ParseTemplate(*item, m_global, false);
            } catch (const std::exception&) {
                // An analysis that cannot be read leaves its references
                // without a definition ("Property not found.").
            }
        }
    }
    if (rescan) ForEachList([](AnalysisPropertyList& list) { list.EraseNotPresent(); });
    if (m_loadPending) {
        m_loadPending = false;
        LoadPropertyLists();
    }
    ForEachList([](AnalysisPropertyList& list) { list.Sort(); });
    if (EMsg::GetLogDetail() == cListDumpDetail) DumpLists();
}

bool PropertyManager::RescanActivations() {
    bool allRead = true;
    ForEachList([](AnalysisPropertyList& list) { list.Invalidate(); });
    for (AnalysisTemplate& entry : m_templates) entry.inUse = false;
    // New-form activations are registered once the walk is through, all
    // found in one more pass over the index.
    std::vector<SiteKestle> activated;
    AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        const MessageLocation& item = index[i];
        if (!LeafAndComplete(item)) continue;
        const Site* site = item.GetSite();
        const bool activation = item.Has(Notation::cRelevant) && item.Has(Notation::cAnalysis) && site &&
                                site->IsAnyActionSite();
        const bool question = !activation && OnMasterActionSite(item) && IsQuestionFile(item.File());
        if (!activation && !question) continue;
        ClientCpuBudget::The().Balance(0);
        if (Stopping()) return false;
        // One item that cannot be read (malformed, or its file failing) loses
        // only what it would have added; the items behind it still count.
        try {
            if (question) {
                AddQuestionItem(item);
                continue;
            }
            AnalysisReceiver receiver(m_global, m_activationsCompatible);
            try {
                AnalysisItemReader::Read(item, receiver);
            } catch (const FoundNewStyleAnalysis&) {
                activated.push_back(SiteKestle{receiver.GetKestleID(), Stringy(receiver.GetSiteContext())});
            }
        } catch (const DebuggableException& error) {
            allRead = false;
            LogUnreadableItem(item, error);
        }
    }
    const ItemFinder finder(activated);
    for (const SiteKestle& activation : activated)
        RegisterActivatedAnalysis(finder, activation.siteURL.AsConstData(), activation.itemId);
    std::erase_if(m_templates, [](const AnalysisTemplate& entry) { return !entry.inUse; });
    return allRead;
}

void PropertyManager::AddQuestionItem(const MessageLocation& item) {
    if (!m_global.ExistsProperty(item.Id(), true))
        m_global.AddAnalysisProperty(item.Id(), item.GetSite()->UrlText().AsConstData(), item.Id(), 1, false, true);
    ParseTemplate(item, m_global, false);
}

void PropertyManager::RegisterActivatedAnalysis(const ItemFinder& finder, ConstData siteURL, uint64_t analysisId) {
    try {
        const MessageLocation& item = finder.Find(siteURL, analysisId);
        if (!item.Has(Notation::cRelevant)) return;
        const Stringy url(siteURL);
        auto at = m_templates.begin();
        for (; at != m_templates.end(); ++at) {
            const int order = at->siteURL.Compare(url);
            if (order > 0 || (order == 0 && at->analysisId >= analysisId)) break;
        }
        if (at != m_templates.end() && at->siteURL.Compare(url) == 0 && at->analysisId == analysisId) {
            ParseTemplate(item, at->list, at->list.Properties().empty());
            at->inUse = true;
            return;
        }
        // Parsed before it is listed, so a failure lists nothing.
        AnalysisTemplate entry{url, analysisId, true, AnalysisPropertyList(false, url, analysisId)};
        ParseTemplate(item, entry.list, true);
        m_templates.insert(at, std::move(entry));
    } catch (const std::exception&) {
        // The activation is ignored for this scan; the next one tries again.
    }
}

void PropertyManager::ParseTemplate(const MessageLocation& item, AnalysisPropertyList& list, bool fresh) {
    AnalysisTemplateReceiver target(list, item, fresh);
    AnalysisTemplateKestleReceiver reader(item, target);
    reader.Parse();
}

std::vector<SiteKestle> PropertyManager::ReferencedAnalyses() const {
    std::set<SiteKestle> pairs;
    for (const AnalysisProperty& property : m_global.Properties())
        if (!property.m_questionProperty)
            pairs.insert(SiteKestle{property.m_analysisItemId, m_global.SiteURLOf(property)});
    for (const AnalysisTemplate& entry : m_templates) {
        if (entry.list.Properties().empty()) continue;
        const AnalysisProperty& first = entry.list.Properties().front();
        pairs.insert(SiteKestle{first.m_analysisItemId, entry.list.SiteURLOf(first)});
    }
    return std::vector<SiteKestle>(pairs.begin(), pairs.end());
}

OpenSSLHashValue PropertyManager::ReferencedHash(const ItemFinder& finder, const std::vector<SiteKestle>& pairs) const {
    OpenSSLHash& hash = m_scanHash;
    hash(SHA1()).Start();
    for (const SiteKestle& pair : pairs)
        if (const MessageLocation* item = finder.TryFind(pair.siteURL.AsConstData(), pair.itemId))
            HashFile(hash, item->File());
    hash.ReceiveEnd();
    return hash.Value();
}

void PropertyManager::LoadPropertyLists() {
    ForEachList([this](AnalysisPropertyList& list) { PropertyListFile::Load(list, m_base); });
}

void PropertyManager::DumpLists() const {
    EMsg::DebugMessage("HaveAnswerIDs ");
    for (const AnalysisProperty& property : m_global.Properties()) {
        const std::string line = std::string(m_global.SiteURLOf(property).CString()) +
                                 " : KestleID:" + std::to_string(property.m_analysisItemId) +
                                 " PropertyID:" + std::to_string(property.m_propertyId) +
                                 " :AnswerID=" + std::to_string(property.m_resultId);
        EMsg::DebugMessage(line.c_str());
    }
    for (const AnalysisTemplate& entry : m_templates) {
        EMsg::DebugMessage("Do Not HaveAnswerIDs ");
        for (const AnalysisProperty& property : entry.list.Properties()) {
            const Site* site = Site::FindSite(URL(entry.siteURL.AsConstData()));
            const std::string line = std::string(site ? site->Name().CString() : "") +
                                     " : KestleID:" + std::to_string(property.m_analysisItemId) +
                                     " PropertyID:" + std::to_string(property.m_propertyId);
            EMsg::DebugMessage(line.c_str());
        }
    }
}

// ---- evaluating -------------------------------------------------------------

void PropertyManager::EvaluateProperties(bool ignoreSchedules, ReportFile& report, uint32_t rangeStart,
                                         uint32_t rangeEnd) {
    std::vector<SiteKestle> wanted;
    ForEachList([&wanted](AnalysisPropertyList& list) {
        for (const AnalysisProperty& property : list.Properties())
            wanted.push_back(SiteKestle{property.m_analysisItemId, list.SiteURLOf(property)});
    });
    const ItemFinder finder(wanted);
    ReportList(m_global, ignoreSchedules, report, rangeStart, rangeEnd, finder);
    for (AnalysisTemplate& entry : m_templates) {
        if (Stopping()) return;
        ReportList(entry.list, ignoreSchedules, report, rangeStart, rangeEnd, finder);
    }
}

void PropertyManager::ReportList(AnalysisPropertyList& list, bool ignoreSchedules, ReportFile& report,
                                 uint32_t rangeStart, uint32_t rangeEnd, const ItemFinder& finder) {
    const FileLocation temporary = list.GetTemporaryResultsFileLocation();
    const FileLocation final = list.GetFinalResultsFileLocation();
    MemoryFile results(temporary, cResultsBufferSize);
    const Site* site = list.GetSite();
    bool anyStatistics = false;
    // Partial results of a stopped evaluation go nowhere; the MemoryFile
    // removes its file.
    if (!EvaluateList(list, results, ignoreSchedules, anyStatistics, finder)) return;
    const bool changed = ResultsDiffer(results, final);
    bool written = false;
    if (changed) {
        results.WriteToFile();
        written = true;
        report.UpdatePropertyReportSequenceNumbers(list, temporary, final);
    }
    if (rangeStart == rangeEnd && !changed && !anyStatistics) return;
    m_replaceColumns = true;
    if (!written) results.WriteToFile();
    if (list.IsGlobal())
        report.AddQuestionResultsHeader(site, false);
    else
        report.AddActivatedAnalysisResultsHeader(site, list.AnalysisId());
    if (rangeStart != 0)
        report.AddQuestionResultsDifferences(temporary, list);
    else
        report.AddFile(temporary);
}

bool PropertyManager::EvaluateList(AnalysisPropertyList& list, MemoryFile& results, bool ignoreSchedules,
                                   bool& anyStatistics, const ItemFinder& finder) {
    MemoryFileCloser output(results, ConstData("\r\n"));
    output.Start(0);
    const FileLocation final = list.GetFinalResultsFileLocation();
    FileItem finalItem;
    // Without readable final results a property that is not due has
    // nothing to copy from: it is evaluated instead of going missing.
    const bool haveFinal = finalItem.TryToGet(final) && finalItem.IsFile();
    uint32_t copyPosition = 0;
    for (AnalysisProperty& property : list.Properties()) {
        ClientCpuBudget::The().Balance(0);
        if (Stopping()) return false;
        property.m_evaluatedThisPass = false;
        if (property.m_keepStatistics) anyStatistics = true;
        const uint64_t key = list.Key(property);
        if (key == 0) continue;
        if (!property.m_hasDefinition) {
            WriteLine(output, key, "e", cPropertyNotFound);
            continue;
        }
        const bool copy = !ignoreSchedules && !property.NeverReported() && property.HasInterval() &&
                          !property.TimeToEvaluate(m_evaluationTime, m_base) && haveFinal;
        const bool going = copy ? CopyProperty(key, output, final, copyPosition)
                                : EvaluateProperty(list, property, output, finder);
        if (!going) return false;
    }
    return true;
}

bool PropertyManager::CopyProperty(uint64_t key, LineReceiver& output, const FileLocation& finalResults,
                                   uint32_t& copyPosition) {
    AnswerReceiver answers(output, key);
    try {
        FileReadingPath path;
        path.OpenExisting(finalResults);
        LineMaker lines(answers);
        lines.Start(copyPosition);
        byte buffer[cChunk];
        try {
            for (FileReadingLoop loop(Data(buffer, cChunk), path, copyPosition); loop.Unfinished(); ++loop) {
                ClientCpuBudget::The().Balance(0);
                if (Stopping()) return false;
                lines.Receive(loop.Chunk());
            }
            lines.ReceiveEnd();
        } catch (const NoMoreAnswers&) {
            // The next property's lines begin here.
        }
        copyPosition = answers.GetLastSeek();
    } catch (const FileIOError& error) {
        WriteLine(output, key, "e", FileErrorText(error, "copying"));
    } catch (const FileReadingLoopEndOfFileError&) {
        WriteLine(output, key, "e", "End of file error while copying property.");
    } catch (const std::exception&) {
        WriteLine(output, key, "e", "Unknown error while copying property.");
    }
    return true;
}

bool PropertyManager::EvaluateProperty(AnalysisPropertyList& list, AnalysisProperty& property, LineReceiver& output,
                                       const ItemFinder& finder) {
    const uint64_t key = list.Key(property);
    property.m_evaluatedThisPass = true;
    try {
        QidAsker asker(output, AdviceListReceiver::context, cMaximumValueLength, m_activationsCompatible);
        MessageLocation& item = finder.Find(list.SiteURLOf(property).AsConstData(), property.m_analysisItemId);
        OpenFileScope open(item.File());
        asker.Start(0);
        asker.SetId(ConstData(KeyText(key)));
        byte buffer[cChunk];
        const Range<unsigned long>& range = property.m_range;
        for (FileReadingLoop loop(Data(buffer, cChunk), item.File().ReadingPath(), range.begin, range.end);
             loop.Unfinished(); ++loop) {
            if (Stopping()) return false;
            asker.Receive(loop.Chunk());
        }
        {
            ContentEvaluationTimer timer("Evaluate Property", item, property.m_propertyId);
            asker.ReceiveEnd(0);
        }
        property.m_sawTimedValue = asker.SawTimedValue();
        if (m_activationsCompatible && property.m_keepStatistics && property.NeverReported())
            WriteLine(output, key, "f", "");
        // The evaluation's work is balanced now; the engine's own sleeps
        // count as time given back.
        ClientCpuBudget::The().ForceBalance(0, asker.SleepTime().WholeMilliseconds());
    } catch (const SiteNotFoundError&) {
        WriteLine(output, key, "e", "Site not found error evaluating property.");
    } catch (const KestleNotFoundError&) {
        WriteLine(output, key, "e", "Kestle not found error evaluating property.");
    } catch (const FileIOError& error) {
        WriteLine(output, key, "e", FileErrorText(error, "evaluating"));
    } catch (const FileReadingLoopEndOfFileError&) {
        WriteLine(output, key, "e", "End of file error while evaluating property.");
    } catch (const std::exception&) {
        WriteLine(output, key, "e", "Unknown error while evaluating property.");
    }
    return true;
}

// ---- after the report --------------------------------------------------------

void PropertyManager::UpdateReported() {
    ForEachList([this](AnalysisPropertyList& list) {
        const FileLocation temporary = list.GetTemporaryResultsFileLocation();
        FileItem item;
        // One rename over the final file: it names the old results or the
        // new ones at every moment, also across a crash.
        if (m_replaceColumns && item.TryToGet(temporary))
            FileUtilities::ForceMoveFile(temporary, list.GetFinalResultsFileLocation());
        for (AnalysisProperty& property : list.Properties())
            if (property.m_evaluatedThisPass) property.CalculateAndSetlastReportTime(m_evaluationTime, m_base);
    });
    ForEachList([this](AnalysisPropertyList& list) {
        try {
            PropertyListFile::Save(list, m_base);
        } catch (const std::exception&) {
            // The schedule of this list stays as last saved; the next
            // accepted report saves it again.
        }
    });
}

void PropertyManager::PurgeRevisedQuestionResults() {
    const Site* site = SiteServiceHooks::The().ActionSite();
    if (!site) return;
    const FileLocation gathered(site->GatherDirectory(), "columns_qid");
    const FileLocation inUse(site->SiteDirectory(), "columns_qid");
    FileItem item;
    if (!item.TryToGet(gathered)) return;
    if (FileUtilities::SameFileContent(gathered, inUse)) return;
    ReportFile::PurgeRevisedQuestionResults(gathered, inUse, m_global.GetFinalResultsFileLocation(),
                                            m_global.GetTemporaryResultsFileLocation());
    EvaluationHooks::The().ForceColumnUpdate();
}
