#include "support/EngineTestContext.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "runtime/control/ControlManager.h"

namespace testsupport {

namespace {

EngineTestContext* gCurrent = nullptr;

// Site maps are handed to the engine as 1 + their index.
const InspectorSiteMap* SiteHandle(uint32_t index) {
    return reinterpret_cast<const InspectorSiteMap*>(static_cast<uintptr_t>(index) + 1);
}
uint32_t SiteIndex(const InspectorSiteMap* site) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(site) - 1);
}

const char* GlobalLocation() {
    static std::string folder;
    folder = gCurrent->ClientFolder();
    return folder.c_str();
}

InspectorLocation* ProfileFileLocation(InspectorLocationMaker maker, const InspectorSiteMap* site) {
    return maker(gCurrent->SiteDirectory(SiteIndex(site)).c_str(), "Profile.htm");
}

const InspectorSiteMap* SiteMapList(uint32_t index) {
    return index < gCurrent->sites.size() ? SiteHandle(index) : nullptr;
}

const InspectorSiteMap* CurrentSite() {
    return gCurrent->currentSite < 0 ? nullptr : SiteHandle(static_cast<uint32_t>(gCurrent->currentSite));
}

bool ProcessName(uint32_t index, char* out, uint32_t size) {
    if (index >= gCurrent->processes.size()) return false;
    const std::string& name = gCurrent->processes[index];
    if (name.size() >= size) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

bool ProcessByName(const char* name, uint32_t* index) {
    for (uint32_t i = 0; i < gCurrent->processes.size(); ++i) {
        if (gCurrent->processes[i] == name) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool KestleProperties(const InspectorSiteMap* site, InspectorKestleData* data, bool relevantOnly) {
    if (!site || !data) return false;
    for (uint32_t i = data->index; i < gCurrent->items.size(); ++i) {
        const EngineTestContext::Item& item = gCurrent->items[i];
        if (item.site != SiteIndex(site) || (relevantOnly && !item.relevant)) continue;
        data->index = i;
        data->id = item.id;
        data->relevant = item.relevant;
        data->headerSize = 0;
        data->unavailable = 0;
        return true;
    }
    return false;
}

bool KestleHeaderSize(InspectorKestleData* data) {
    if (!data || data->unavailable || data->index >= gCurrent->items.size()) return false;
    data->headerSize = static_cast<uint32_t>(gCurrent->items[data->index].header.size());
    return true;
}

bool KestleHeaderData(InspectorKestleData* data) {
    if (!data || data->unavailable || !data->headerBuffer || data->headerSize == 0 ||
        data->index >= gCurrent->items.size()) {
        return false;
    }
    std::memcpy(data->headerBuffer, gCurrent->items[data->index].header.data(), data->headerSize);
    return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The agent's contract: true with the value and the rest from the next
// field when a field follows the one taken; false (the value set all the
// same) when it was the last.
bool KestleHeader(InspectorSpan text, InspectorSpan* name, InspectorSpan* value, InspectorSpan* rest) {
    *rest = text;
    std::string wanted(name->begin, name->end);
    const char* at = text.begin;
    bool taken = false;
    while (at < text.end) {
        const char* end = std::find(at, text.end, '\n');
        std::string line(at, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return false;
        if (taken) {
            rest->begin = at;
            return true;
        }
        size_t colon = line.find(':');
        std::string field = line.substr(0, colon);
        if (wanted.empty() || SameIgnoringCase(field, wanted)) {
            taken = true;
            const char* start = at + colon + 1;
            while (start < end && *start == ' ') ++start;
            const char* stop = end;
            if (stop > start && stop[-1] == '\r') --stop;
            value->begin = start;
            value->end = stop;
        }
        at = end == text.end ? end : end + 1;
    }
    return false;
}

}  // namespace

std::string BuiltEngine(const std::string& variant) {
    std::string build = std::string(ZIV_TEST_BINARY_DIR) + "/..";
    if (variant.empty()) return build + "/lib/libEngine.so";
    return build + "/engine-variants/" + variant + "/libEngine.so";
}

void LoadBuiltEngine() {
    if (RawInspectorEvaluator::IsBound()) return;
    if (!RawInspectorEvaluator::LoadEngine(FileLocation(BuiltEngine().c_str()), "libEngine.so")) {
        throw std::runtime_error("the built engine does not load");
    }
}

EngineTestContext::EngineTestContext() {
    gCurrent = this;
    interrupter = this;
    callbacks.GetGlobalLocation = &GlobalLocation;
    callbacks.InspectorProfileFileLocation = &ProfileFileLocation;
    callbacks.CtxSiteMapList = &SiteMapList;
    callbacks.CtxCurrentSite = &CurrentSite;
    callbacks.CtxGetProcessName = &ProcessName;
    callbacks.CtxGetProcessByName = &ProcessByName;
    callbacks.KRGetKestleProperties = &KestleProperties;
    callbacks.KRGetKestleHeaderSize = &KestleHeaderSize;
    callbacks.KRGetKestleHeaderData = &KestleHeaderData;
    callbacks.KRGetKestleHeader = &KestleHeader;
}

EngineTestContext::~EngineTestContext() {
    if (gCurrent == this) gCurrent = nullptr;
}

EngineTestContext* EngineTestContext::Current() { return gCurrent; }

std::string EngineTestContext::SiteDirectory(uint32_t site) const {
    return m_folder / ("sites/" + sites.at(site));
}

void EngineTestContext::SetWorld(const std::map<std::string, std::string>& world) {
    std::string text;
    for (const auto& [key, value] : world) text += key + "=" + value + "\n";
    WriteWholeFile(m_folder / "EngineWorld.txt", text);
}

bool EngineTestContext::TooSoon() {
    ++tooSoonCalls;
    return tooSoon;
}

void EngineTestContext::ThrowInterruptingEvent() {
    ++interruptCalls;
    if (interrupt) throw ControlAction();
}

int32_t EngineTestContext::CtxLocalZoneOffset(int64_t instant) {
    ++zoneCalls;
    auto change = zoneChanges.upper_bound(instant);
    if (change == zoneChanges.begin()) return zoneOffset;
    return std::prev(change)->second;
}

bool EngineTestContext::CtxBootTime(int64_t& instant) {
    if (bootTime == 0) return false;
    instant = bootTime;
    return true;
}

bool EngineTestContext::CtxCurrentUser(char* out, uint32_t size) {
    if (currentUser.empty() || currentUser.size() >= size) return false;
    std::memcpy(out, currentUser.c_str(), currentUser.size() + 1);
    return true;
}

bool EngineTestContext::GetValue(const char* name, char* out, uint32_t size) {
    auto found = settings.find(name);
    if (found == settings.end() || found->second.size() >= size) return false;
    std::memcpy(out, found->second.c_str(), found->second.size() + 1);
    return true;
}

InspectorHexDigest EngineTestContext::HexSHA1(const char* path) {
    if (interruptHashing) throw ControlAction();
    std::string bytes = ReadWholeFile(path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    InspectorHexDigest hex = {};
    static const char digits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length && i < 20; ++i) {
        hex.text[2 * i] = digits[digest[i] >> 4];
        hex.text[2 * i + 1] = digits[digest[i] & 15];
    }
    return hex;
}

bool EngineTestContext::GetCidrString(InspectorCidrText& out) {
    if (cidr.empty() || cidr.size() > 18) return false;
    std::memcpy(out.text, cidr.c_str(), cidr.size() + 1);
    return true;
}

}  // namespace testsupport
