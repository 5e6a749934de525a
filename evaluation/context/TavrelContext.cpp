#include "evaluation/context/TavrelContext.h"

#include <cstring>
#include <memory>
#include <string>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "crypto/trust/signatures/InspectorCertificateDataMaker.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/loading/InspectorLibraryList.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/InspectorGroupData.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/ClientVersion.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeZone.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/network/IPAddress.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/WakeOnLANAdapterInfo.h"
#include "runtime/processes/MeasureLoggerStream.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/RestartPending.h"
#include "runtime/unix/UnixUserAccounting.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "transport/relay/GetDnsDomainName.h"

namespace {

constexpr uint32_t cHashPieceSize = 2048;
constexpr uint32_t cHexDigestLength = 40;
constexpr uint32_t cCidrLength = 18;

const SiteMap* AsSiteMap(const InspectorSiteMap* site) { return reinterpret_cast<const SiteMap*>(site); }
const InspectorSiteMap* AsInspectorSiteMap(const SiteMap* site) {
    return reinterpret_cast<const InspectorSiteMap*>(site);
}

TavrelContext* Current() { return dynamic_cast<TavrelContext*>(AdviceListReceiver::context); }

// ---- storage (1 to 8) --------------------------------------------------------------

const char* ExecutableLocation() { return StoragePath::GetExecutableLocation().FullPathName(); }
const char* GlobalLocation() { return StoragePath::GetGlobalLocation().FullPathName(); }
const char* LibLocation() { return StoragePath::GetLibLocation().FullPathName(); }
const char* InspectLocation() { return StoragePath::GetInspectLocation().FullPathName(); }

InspectorLocation* SiteAdviceLocation(InspectorLocationMaker maker, const char* siteName) {
    if (!maker || !siteName) return nullptr;
    return maker(StoragePath::GetDataLocation().FullPathName(), siteName);
}

InspectorLocation* SiteDataLocation(InspectorLocationMaker maker, const char* siteDirectory) {
    if (!maker || !siteDirectory) return nullptr;
    return maker(siteDirectory, "__Local");
}

FileLocation SiteDirectoryOf(const InspectorSiteMap* site) {
    return StoragePath::SiteAdviceLocation(AsSiteMap(site)->Name().CString());
}

InspectorLocation* ProfileLocation(InspectorLocationMaker maker, const InspectorSiteMap* site) {
    if (!maker || !site) return nullptr;
    return maker(StoragePath::SiteDataLocation(SiteDirectoryOf(site)).FullPathName(), "SiteVars");
}

InspectorLocation* ProfileFileLocation(InspectorLocationMaker maker, const InspectorSiteMap* site) {
    if (!maker || !site) return nullptr;
    return maker(SiteDirectoryOf(site).FullPathName(), "Profile.htm");
}

// ---- sites and groups (9 to 13) ----------------------------------------------------

const InspectorSiteMap* SiteMapList(uint32_t index) {
    const SiteMap* site = SiteMapHolder::First();
    for (uint32_t i = 0; site && i < index; ++i) site = site->Next();
    return AsInspectorSiteMap(site);
}

const InspectorSiteMap* CurrentSite() { return AsInspectorSiteMap(SiteMapHolder::CurrentSite()); }

// The registry's change counter stands for its instance.
void* SiteMapHolderInstance() { return reinterpret_cast<void*>(static_cast<uintptr_t>(SiteMapHolder::Instance()) + 1); }

void CtxYieldSleep();

// The engine asks for an item of the site whose item it is evaluating; the
// answer lives until the next call.
const InspectorGroupData* GroupFromId(uint64_t id) {
    static ProcessWide<InspectorGroupData> answer;
    const AdviceList& list = AdviceList::TheAdviceList();
    const uint32_t current = list.CurrentItemIndex();
    if (current >= list.GetLength()) return nullptr;
    const Site* site = list[current].File().GetSite();
    if (!site) return nullptr;
    return list.GetGroupFromId(id, site->SiteLocator(), &*answer, &CtxYieldSleep) ? &*answer : nullptr;
}

void LookupCustomSiteName(ConstData name, char* out, uint32_t size) {
    if (!out || size == 0) return;
    const std::string key(reinterpret_cast<const char*>(name.Start()), name.Length());
    bool found = false;
    Stringy value = ZIVCustomSiteSettingStore().GetString(key.c_str(), found);
    if (!found) {
        out[0] = '\0';
        return;
    }
    const uint32_t length = static_cast<uint32_t>(std::strlen(value.CString()));
    if (size <= length) throw LookupCustomSiteResultBufTooSmall();
    std::memcpy(out, value.CString(), length + 1);
}

// ---- actions and analyses (14 to 17) -----------------------------------------------

bool ActiveActionData(InspectorActionData* data) { return EvaluationHooks::The().ActiveActionData(data); }
bool CurrentActionData(InspectorActionData* data) { return EvaluationHooks::The().CurrentActionData(data); }
// A long search by id lets the engine yield, as the group look-up does.
bool ActionDataById(uint64_t id, InspectorActionData* data) {
    return EvaluationHooks::The().ActionDataById(id, data, &CtxYieldSleep);
}

bool CurrentAnalysisData(InspectorAnalysisData* data) {
    if (!data) return false;
    AdviceList& list = AdviceList::TheAdviceList();
    const uint32_t index = list.CurrentItemIndex();
    if (index >= list.GetLength()) return false;
    try {
        NotationReference notation(list[index]);
        data->lastAnalysed = notation->DateAnalyzed().Microseconds();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- pacing (18, 19) ---------------------------------------------------------------

void CtxYieldSleep() {
    if (TavrelContext* context = Current()) context->YieldSleep();
}

void CtxTrickleSleep() {
    TavrelContext* context = Current();
    if (!context || !context->TrickleMode()) return;
    context->TrickleSleep(ProcessTable::TheProcessTable().Trickle());
}

// ---- processes (20 to 26) ----------------------------------------------------------

bool ProcessName(uint32_t index, char* out, uint32_t size) {
    if (!out || size == 0) return false;
    EvaluationManager::ProcessTableObserved();
    char name[ProcessTable::cMaxProcessNameSize] = {};
    bool first = false;
    if (!ProcessTable::TheProcessTable().GetProcessName(index, name, first)) return false;
    std::strncpy(out, name, size - 1);
    out[size - 1] = '\0';
    return true;
}

bool ProcessByName(const char* name, uint32_t* index) {
    if (!name || !index) return false;
    EvaluationManager::ProcessTableObserved();
    return ProcessTable::TheProcessTable().GetProcessIndexByName(name, *index);
}

bool ProcessActive(uint32_t index) {
    EvaluationManager::ProcessTableObserved();
    return ProcessTable::TheProcessTable().GetProcessActive(index);
}

bool ProcessActiveByName(const char* name) {
    if (!name) return false;
    EvaluationManager::ProcessTableObserved();
    char out[ProcessTable::cMaxProcessNameSize] = {};
    return ProcessTable::TheProcessTable().GetProcessActiveByName(name, static_cast<uint32_t>(std::strlen(name)), out);
}

// The usage query under way: the application it is for and its stream over
// the measure log. One at a time; the engine reads a query to its end before
// it asks of another application.
struct AppEventQuery {
    std::string name;
    std::unique_ptr<MeasureLoggerStream> stream;

    void Begin(const char* application) {
        name = application;
        stream = std::make_unique<MeasureLoggerStream>();
    }
    void End() { stream.reset(); }
};

AppEventQuery& CurrentAppEventQuery() {
    static ProcessWide<AppEventQuery> query;
    return *query;
}

// The next usage event of the application (the process table's stream over
// the measure log): its time in microseconds. False once the range has
// ended; the next call then begins a new query. The process table's refusals
// pass to the engine (auInspectorDefinedError while usage events are off,
// NoInspectorContext without a measure log).
bool FindAppEvent(const char* name, uint64_t* when) {
    if (!name || !when) return false;
    EvaluationManager::ProcessTableObserved();
    AppEventQuery& query = CurrentAppEventQuery();
    if (!query.stream || query.name != name) query.Begin(name);
    bool found = false;
    try {
        found = ProcessTable::TheProcessTable().FindAppEvent(name, static_cast<uint32_t>(std::strlen(name)),
                                                             *query.stream);
    } catch (...) {
        query.End();
        throw;
    }
    if (!found) {
        query.End();
        return false;
    }
    const int64_t time = query.stream->EventTime().Microseconds();
    *when = time < 0 ? 0 : static_cast<uint64_t>(time);
    return true;
}

// The application's total running time in whole seconds.
bool AppUsage(const char* name, uint64_t* seconds) {
    if (!name || !seconds) return false;
    EvaluationManager::ProcessTableObserved();
    ApplicationUsage usage;
    if (!ProcessTable::TheProcessTable().GetAppUsage(ConstData(name), usage)) return false;
    const int64_t total = usage.totalTime.WholeSeconds();
    *seconds = total < 0 ? 0 : static_cast<uint64_t>(total);
    return true;
}

uint32_t ProcessTableGeneration() {
    EvaluationManager::ProcessTableObserved();
    return ProcessTable::TheProcessTable().GetGeneration();
}

// ---- libraries, system, stores, DNS (27 to 32) -------------------------------------

const InspectorLibraryEntry* FindInspectorLibrary(const char* name, uint32_t length) {
    if (!name) return nullptr;
    InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const InspectorLibrary& entry = list.Get(i);
        const char* text = entry.name.CString();
        if (std::strlen(text) == length && std::memcmp(text, name, length) == 0)
            return reinterpret_cast<const InspectorLibraryEntry*>(&entry);
    }
    return nullptr;
}

const InspectorLibraryEntry* GetInspectorLibrary(uint32_t index) {
    InspectorLibraryList& list = InspectorLibraryList::The();
    if (index >= list.Count()) return nullptr;
    return reinterpret_cast<const InspectorLibraryEntry*>(&list.Get(index));
}

bool InspectorSystemDataOf(InspectorSystemData* data) {
    if (!data) return false;
    const OptionsManager& options = OptionsManager::The();
    data->computerId = options.ComputerId();
    data->registrationCount = options.GetRegistrationCount();
    data->actionLockController = OptionsManager::ActionLockControllerNobody;
    return EvaluationHooks::The().SystemData(data);
}

InspectorSettingStore* CtxSettingStore() { return reinterpret_cast<InspectorSettingStore*>(&UnixPlatform::ZIVSettingStore()); }
InspectorSettingStore* CtxSitesStore() { return reinterpret_cast<InspectorSettingStore*>(&UnixPlatform::ZIVSitesStore()); }

char* DnsDomainName(void* (*allocate)(uint32_t size)) {
    if (!allocate) return nullptr;
    static void* (*s_allocate)(uint32_t) = nullptr;
    s_allocate = allocate;
    char* name = nullptr;
    if (!GetDnsDomainName(&name, [](unsigned long size) { return s_allocate(static_cast<uint32_t>(size)); }))
        return nullptr;
    return name;
}

// ---- content items (33 to 39) ------------------------------------------------------

bool KestleProperties(const InspectorSiteMap* site, InspectorKestleData* data, bool relevantOnly) {
    try {
        if (!site || !data) return false;
        AdviceList& list = AdviceList::TheAdviceList();
        for (uint32_t i = data->index; i < list.GetLength(); ++i) {
            const MessageLocation& item = list[i];
            if (!item.Has(MessageLocation::cComplete)) continue;
            const Site* owner = item.GetSite();
            if (!owner || AsInspectorSiteMap(owner->GetSiteMap()) != site) continue;
            if (relevantOnly && !item.Has(Notation::cRelevant)) continue;
            if (!list.IsLeafOrGroupLeader(item, i)) continue;
            data->index = i;
            data->id = item.Id();
            data->relevant = item.Has(Notation::cRelevant) ? 1 : 0;
            data->headerSize = 0;
            data->unavailable = 0;
            return true;
        }
        return false;
    } catch (const DebuggableException&) {
        // An unreadable content file or index reads as no data to the engine.
        return false;
    }
}

// The item's header bytes: from its range start to the blank line that
// ends the header (inclusive), within its range.
std::string ReadHeader(const MessageLocation& item, uint32_t limit) {
    MessageFile& file = item.File();
    OpenFileScope open(file);
    const Range<unsigned long>& range = item.GetRange();
    byte buffer[cHashPieceSize];
    std::string text;
    for (FileReadingLoop loop(Data(buffer, sizeof buffer), file.ReadingPath(), range.begin, range.end);
         loop.Remaining() > 0; ++loop) {
        const ConstData chunk = loop.Chunk();
        text.append(reinterpret_cast<const char*>(chunk.Start()), chunk.Length());
        for (const char* end : {"\r\n\r\n", "\n\n"}) {
            const size_t at = text.find(end);
            if (at != std::string::npos) return text.substr(0, std::min<size_t>(at + std::strlen(end), limit));
        }
        if (text.size() >= limit) break;
    }
    return text.substr(0, std::min<size_t>(text.size(), limit));
}

bool KestleHeaderSize(InspectorKestleData* data) {
    try {
        if (!data || data->unavailable) return false;
        AdviceList& list = AdviceList::TheAdviceList();
        if (data->index >= list.GetLength()) return false;
        data->headerSize = static_cast<uint32_t>(ReadHeader(list[data->index], UINT32_MAX).size());
        return true;
    } catch (const DebuggableException&) {
        // An unreadable content file or index reads as no data to the engine.
        return false;
    }
}

bool KestleHeaderData(InspectorKestleData* data) {
    try {
        if (!data || data->unavailable || !data->headerBuffer || data->headerSize == 0) return false;
        AdviceList& list = AdviceList::TheAdviceList();
        if (data->index >= list.GetLength()) return false;
        const std::string header = ReadHeader(list[data->index], data->headerSize);
        std::memset(data->headerBuffer, 0, data->headerSize);
        std::memcpy(data->headerBuffer, header.data(), header.size());
        return true;
    } catch (const DebuggableException&) {
        // An unreadable content file or index reads as no data to the engine.
        return false;
    }
}

bool SameIgnoringCase(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    if (aEnd - a != bEnd - b) return false;
    for (; a < aEnd; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Walks the header's fields (continuation lines belong to their field):
// the first field whose name matches (any field when name is empty) is
// taken; true once a further field starts (rest = that field), false when
// the header ends first (value set all the same when one was taken).
bool KestleHeader(InspectorSpan text, InspectorSpan* name, InspectorSpan* value, InspectorSpan* rest) {
    if (!name || !value || !rest || !text.begin || text.end < text.begin) return false;
    *rest = text;
    bool taken = false;
    const char* p = text.begin;
    while (p < text.end) {
        const char* lineEnd = p;
        while (lineEnd < text.end && *lineEnd != '\n') ++lineEnd;
        const char* contentEnd = lineEnd;
        if (contentEnd > p && contentEnd[-1] == '\r') --contentEnd;
        const char* next = lineEnd < text.end ? lineEnd + 1 : lineEnd;
        if (contentEnd == p) return false;  // the blank line: end of the header
        if (*p == ' ' || *p == '\t') {  // a continuation of the previous field
            if (taken) value->end = contentEnd;
            p = next;
            continue;
        }
        const char* colon = p;
        while (colon < contentEnd && *colon != ':') ++colon;
        if (colon == contentEnd) return false;  // not a header line
        if (taken) {
            rest->begin = p;
            rest->end = text.end;
            return true;
        }
        const bool match = name->begin == name->end || SameIgnoringCase(p, colon, name->begin, name->end);
        if (match) {
            taken = true;
            if (name->begin == name->end) *name = {p, colon};
            const char* v = colon + 1;
            while (v < contentEnd && (*v == ' ' || *v == '\t')) ++v;
            *value = {v, contentEnd};
        }
        p = next;
    }
    if (taken) rest->begin = rest->end = text.end;
    return false;
}

bool FilesMissing() { return AdviceList::TheAdviceList().FilesMissing(); }
bool EvaluationContextFlag() { return AdviceList::TheAdviceList().EvaluationContext(); }
uint32_t IndexGeneration() { return AdviceList::TheAdviceList().Generation(); }

}  // namespace

InspectorCallbacks TavrelContext::MakeCallbacks() {
    InspectorCallbacks c = {};
    c.GetExecutableLocation = &ExecutableLocation;
    c.GetGlobalLocation = &GlobalLocation;
    c.GetLibLocation = &LibLocation;
    c.GetInspectLocation = &InspectLocation;
    c.InspectorSiteAdviceLocation = &SiteAdviceLocation;
    c.InspectorSiteDataLocation = &SiteDataLocation;
    c.InspectorProfileLocation = &ProfileLocation;
    c.InspectorProfileFileLocation = &ProfileFileLocation;
    c.CtxSiteMapList = &SiteMapList;
    c.CtxCurrentSite = &CurrentSite;
    c.CtxSiteMapHolderInstance = &SiteMapHolderInstance;
    c.CtxGetGroupFromId = &GroupFromId;
    c.LookupCustomSiteName = &LookupCustomSiteName;
    c.GetActiveActionData = &ActiveActionData;
    c.GetCurrentActionData = &CurrentActionData;
    c.GetActionDataById = &ActionDataById;
    c.GetCurrentAnalysisData = &CurrentAnalysisData;
    c.CtxYieldSleep = &CtxYieldSleep;
    c.CtxTrickleSleep = &CtxTrickleSleep;
    c.CtxGetProcessName = &ProcessName;
    c.CtxGetProcessByName = &ProcessByName;
    c.CtxGetProcessActive = &ProcessActive;
    c.CtxGetProcessActiveByName = &ProcessActiveByName;
    c.CtxFindAppEvent = &FindAppEvent;
    c.CtxGetAppUsage = &AppUsage;
    c.CtxGetProcessTableGeneration = &ProcessTableGeneration;
    c.CtxFindInspectorLibrary = &FindInspectorLibrary;
    c.CtxGetInspectorLibrary = &GetInspectorLibrary;
    c.GetInspectorSystemData = &InspectorSystemDataOf;
    c.CtxSettingStore = &CtxSettingStore;
    c.CtxSitesStore = &CtxSitesStore;
    c.GetDnsDomainName = &DnsDomainName;
    c.KRGetKestleProperties = &KestleProperties;
    c.KRGetKestleHeaderSize = &KestleHeaderSize;
    c.KRGetKestleHeaderData = &KestleHeaderData;
    c.KRGetKestleHeader = &KestleHeader;
    c.CtxFilesMissing = &FilesMissing;
    c.CtxGetEvaluationContextFlag = &EvaluationContextFlag;
    c.CtxGetIndexGeneration = &IndexGeneration;
    return c;
}

TavrelContext& TavrelContext::The() {
    // The engine's receivers reach the context through their own pointer,
    // bound once as the context is made.
    struct Bound {
        TavrelContext context;
        Bound() { AdviceListReceiver::context = &context; }
    };
    static ProcessWide<Bound> bound;
    return bound->context;
}

TavrelContext::TavrelContext() {
    interrupter = this;
    callbacks = MakeCallbacks();
}

TavrelContext::~TavrelContext() = default;

bool TavrelContext::GetValue(const char* name, char* out, uint32_t size) {
    if (!name || !out || size == 0) return false;
    bool found = false;
    Stringy value = ZIVClientSettingStore().GetString(name, found);
    if (!found) return false;
    const uint32_t length = static_cast<uint32_t>(std::strlen(value.CString()));
    if (length >= size) return false;
    std::memcpy(out, value.CString(), length + 1);
    return true;
}

const char* TavrelContext::CtxSelectedRelay() {
    const HostSelectorEntry& relay = RunControlHooks::The().SelectedRelay();
    return relay.name.empty() ? nullptr : relay.name.c_str();
}
bool TavrelContext::CtxIsAnyRestartPending() { return UnixPlatform::IsAnyRestartPending(); }
bool TavrelContext::CtxIsRestartPending(ConstData kind) { return UnixPlatform::IsRestartPending(kind); }
bool TavrelContext::CtxIsActionLocked() { return EvaluationHooks::The().ActionLocked(); }

int64_t TavrelContext::CtxNow() { return Instant::Now().Microseconds(); }
int32_t TavrelContext::CtxLocalZoneOffset(int64_t instant) { return TimeZone::Local(Instant(instant)).Offset(); }
int64_t TavrelContext::CtxApparentServerTime() { return EvaluationHooks::The().ApparentServerDate().Microseconds(); }

bool TavrelContext::CtxBootTime(int64_t& instant) {
    const int64_t seconds = UnixPlatform::CurrentBootSeconds();
    if (seconds <= 0 || seconds > INT64_MAX / TimeInterval::cMicrosecondsPerSecond) return false;
    instant = seconds * TimeInterval::cMicrosecondsPerSecond;
    return true;
}

const char* TavrelContext::CtxClientVersion() { return cClientVersionText; }

bool TavrelContext::CtxCurrentUser(char* out, uint32_t size) {
    if (!out || size == 0) return false;
    return GetLocalUserOnConsole(out, size, nullptr, 0);
}

InspectorHexDigest TavrelContext::HexSHA1(const char* path) {
    if (!path) throw NoSuchObject();
    FileReadingPath file{FileLocation(path)};
    OpenSSLHash hash;
    DataReceiver& sink = hash(EVP_sha1());
    sink.Start();
    byte buffer[cHashPieceSize];
    for (FileReadingLoop loop(Data(buffer, sizeof buffer), file, 0); loop.Remaining() > 0; ++loop) {
        sink.Receive(loop.Chunk());
        if (interrupter && !interrupter->TooSoon()) interrupter->ThrowInterruptingEvent();
    }
    sink.ReceiveEnd();
    const std::string hex = hash.Value().AsHexString();
    if (hex.size() > cHexDigestLength) throw ConstDataCapacityExceeded();
    InspectorHexDigest digest = {};
    std::memcpy(digest.text, hex.data(), hex.size());
    return digest;
}

InspectorCertificateData TavrelContext::CertificateData(const char* path) {
    if (!path) throw NoSuchObject();
    AutoX509 certificate = ReadX509File(FileLocation(path));
    return MakeInspectorCertificateData(certificate.Get());
}

bool TavrelContext::CidrFromOptionText(ConstData optionText, InspectorCidrText& out) {
    try {
        const WakeOnLANAdapterInfo info = TextToWakeOnLANAdapterInfo(optionText);
        const std::string text =
            IPAddressToText(info.subnet.Address()) + "/" + std::to_string(info.subnet.PrefixLength());
        if (text.size() > cCidrLength) return false;
        InspectorCidrText made = {};
        std::memcpy(made.text, text.data(), text.size());
        out = made;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TavrelContext::GetCidrString(InspectorCidrText& out) {
    return CidrFromOptionText(OptionsManager::The().GetWOLNetInfo(), out);
}
