#include "engine/Observations.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <memory>

#include "engine/NetworkFacts.h"
#include "foundation/lifetime/ProcessWide.h"

// The engine's location object that the agent's storage callbacks make
// through the engine's maker function.
struct InspectorLocation {
    std::string base;
    std::string name;
};

namespace engine {

namespace {

constexpr uint32_t cSettingValueSize = 4096;
constexpr uint32_t cProcessNameSize = 1024;
constexpr uint32_t cUserNameSize = 256;
// A header larger than this is not read.
constexpr uint32_t cMaxHeaderSize = 1 << 20;

struct Caches {
    bool worldLoaded = false;
    std::map<std::string, std::string> world;
    bool systemLoaded = false;
    std::string system;
};

Caches& TheCaches() {
    static ProcessWide<Caches> caches;
    return *caches;
}

InspectorLocation* MakeLocation(const char* base, const char* name) {
    return new InspectorLocation{base ? base : "", name ? name : ""};
}

const InspectorCallbacks& Callbacks(InspectorContext* context) {
    if (!context) throw NoInspectorContext();
    return context->callbacks;
}

template <typename Facet>
Facet& FacetOf(InspectorContext* context) {
    Facet* facet = dynamic_cast<Facet*>(context);
    if (!facet) throw NoInspectorContext();
    return *facet;
}

template <typename Function>
Function Need(Function function) {
    if (!function) throw NoInspectorContext();
    return function;
}

std::string Present(const std::string& value) { return "1" + value; }
const std::string cAbsent = "0";

std::string ObserveFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return cAbsent;
    return Present(std::to_string(status.st_size) + " " + std::to_string(status.st_mtime));
}

std::string ReadSystem() {
    struct utsname names;
    if (uname(&names) != 0) return cAbsent;
    return Present(std::string(names.sysname) + "\n" + names.release);
}

std::map<std::string, std::string> ReadWorld(InspectorContext* context) {
    const char* folder = Need(Callbacks(context).GetGlobalLocation)();
    std::map<std::string, std::string> world;
    if (!folder) return world;
    std::ifstream file(std::string(folder) + "/" + cWorldFileName);
    std::string line;
    while (std::getline(file, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        world[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return world;
}

std::string ObserveWorld(InspectorContext* context, const std::string& key, bool useCaches) {
    Need(Callbacks(context).GetGlobalLocation);
    Caches& caches = TheCaches();
    std::map<std::string, std::string> fresh;
    const std::map<std::string, std::string>* world = &fresh;
    if (useCaches) {
        if (!caches.worldLoaded) {
            caches.world = ReadWorld(context);
            caches.worldLoaded = true;
        }
        world = &caches.world;
    } else {
        fresh = ReadWorld(context);
    }
    auto found = world->find(key);
    return found == world->end() ? cAbsent : Present(found->second);
}

// The world file's value for the key into value; false when the context
// has no client folder or the file lacks the key.
bool WorldOverride(InspectorContext* context, const char* key, bool useCaches,
                   std::string& value) {
    if (!context || !context->callbacks.GetGlobalLocation) return false;
    const std::string observed = ObserveWorld(context, key, useCaches);
    if (observed == cAbsent) return false;
    value = observed.substr(1);
    return true;
}

// A world list "a;b;c" as the lines "a\nb\nc\n".
std::string ListLines(const std::string& list) {
    std::string lines;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) lines += list.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return lines;
}

std::string ObserveNetwork(InspectorContext* context, InputKind kind, bool useCaches) {
    std::string world;
    const bool interfaces = kind == InputKind::IpInterfaces;
    if (WorldOverride(context, interfaces ? cWorldInterfacesKey : cWorldAdaptersKey, useCaches, world)) {
        return Present(ListLines(world));
    }
    return Present(interfaces ? ReadIpInterfaces() : ReadAdapters());
}

// No service of these names runs on this system; the world file may name
// some.
std::string ObserveService(InspectorContext* context, const std::string& name, bool useCaches) {
    std::string world;
    if (!WorldOverride(context, cWorldServicesKey, useCaches, world)) return cAbsent;
    const std::string lines = ListLines(world);
    return ("\n" + lines).find("\n" + name + "\n") == std::string::npos ? cAbsent : "1";
}

// The site's name: the last part of its directory, which the profile-file
// callback hands to the maker.
std::string SiteName(InspectorContext* context, const InspectorSiteMap* site) {
    std::unique_ptr<InspectorLocation> location(Need(Callbacks(context).InspectorProfileFileLocation)(&MakeLocation,
                                                                                                      site));
    if (!location) return "";
    std::string directory = location->base;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    size_t slash = directory.rfind('/');
    return slash == std::string::npos ? directory : directory.substr(slash + 1);
}

std::string ObserveProcesses(InspectorContext* context) {
    auto name = Need(Callbacks(context).CtxGetProcessName);
    std::string observed = "1";
    char buffer[cProcessNameSize];
    for (uint32_t i = 0; name(i, buffer, sizeof buffer); ++i) {
        buffer[sizeof buffer - 1] = '\0';
        observed += buffer;
        observed += '\n';
    }
    return observed;
}

// The most usage events one observation takes: a query that never ends is
// cut there.
constexpr uint32_t cMaxAppEvents = 100000;

std::string ObserveAppEvents(InspectorContext* context, const std::string& name) {
    auto next = Need(Callbacks(context).CtxFindAppEvent);
    std::string observed = "1";
    uint64_t when = 0;
    for (uint32_t count = 0; count < cMaxAppEvents && next(name.c_str(), &when); ++count) {
        observed += std::to_string(when);
        observed += '\n';
    }
    return observed;
}

std::string ObserveItems(InspectorContext* context, bool relevantOnly) {
    const InspectorCallbacks& callbacks = Callbacks(context);
    const InspectorSiteMap* site = Need(callbacks.CtxCurrentSite)();
    if (!site) return cAbsent;
    auto next = Need(callbacks.KRGetKestleProperties);
    std::string observed = "1";
    InspectorKestleData data = {};
    while (next(site, &data, relevantOnly)) {
        observed +=
            std::to_string(data.index) + " " + std::to_string(data.id) + " " + (data.relevant ? "1" : "0") + "\n";
        if (data.index == UINT32_MAX) break;
        ++data.index;
    }
    return observed;
}

std::string ObserveHeader(InspectorContext* context, const std::string& key) {
    const InspectorCallbacks& callbacks = Callbacks(context);
    size_t newline = key.find('\n');
    InspectorKestleData data = {};
    data.index = static_cast<uint32_t>(std::stoul(key.substr(0, newline)));
    std::string wanted = key.substr(newline + 1);
    if (!Need(callbacks.KRGetKestleHeaderSize)(&data)) return cAbsent;
    if (data.headerSize == 0 || data.headerSize > cMaxHeaderSize) return cAbsent;
    std::string header(data.headerSize, '\0');
    data.headerBuffer = header.data();
    if (!Need(callbacks.KRGetKestleHeaderData)(&data)) return cAbsent;
    InspectorSpan text = {header.data(), header.data() + header.size()};
    InspectorSpan name = {wanted.data(), wanted.data() + wanted.size()};
    InspectorSpan value = {nullptr, nullptr};
    InspectorSpan rest = {nullptr, nullptr};
    // False also when the field found was the header's last one; the value
    // is set then all the same.
    Need(callbacks.KRGetKestleHeader)(text, &name, &value, &rest);
    if (!value.begin || value.end < value.begin) return cAbsent;
    return Present(std::string(value.begin, value.end));
}

// The fields of an action record the inspectors read.
std::string ObserveAction(InspectorContext* context, const std::string& key) {
    const InspectorCallbacks& callbacks = Callbacks(context);
    InspectorActionData data = {};
    bool found = false;
    if (key == "current") {
        found = Need(callbacks.GetCurrentActionData)(&data);
    } else if (key == "active") {
        found = Need(callbacks.GetActiveActionData)(&data);
    } else {
        found = Need(callbacks.GetActionDataById)(std::stoull(key), &data);
    }
    if (!found) return cAbsent;
    return Present(std::to_string(data.runCount) + " " + std::to_string(data.tryCount) + " " +
                   std::to_string(data.tryStart));
}

}  // namespace

std::string Observe(InspectorContext* context, InputKind kind, const std::string& key, bool useCaches) {
    switch (kind) {
        case InputKind::File:
            return ObserveFile(key);
        case InputKind::Sha1: {
            InspectorHexDigest digest = FacetOf<OpenSSLCryptoInspectorContext>(context).HexSHA1(key.c_str());
            digest.text[sizeof digest.text - 1] = '\0';
            return Present(digest.text);
        }
        case InputKind::OperatingSystem: {
            Caches& caches = TheCaches();
            if (!useCaches) return ReadSystem();
            if (!caches.systemLoaded) {
                caches.system = ReadSystem();
                caches.systemLoaded = true;
            }
            return caches.system;
        }
        case InputKind::Setting: {
            char value[cSettingValueSize];
            if (!FacetOf<ZIVSettingsContext>(context).Settings().GetValue(key.c_str(), value, sizeof value)) {
                return cAbsent;
            }
            value[sizeof value - 1] = '\0';
            return Present(value);
        }
        case InputKind::Processes:
            return ObserveProcesses(context);
        case InputKind::AppEvents:
            return ObserveAppEvents(context, key);
        case InputKind::ProcessByName: {
            uint32_t index = 0;
            return Need(Callbacks(context).CtxGetProcessByName)(key.c_str(), &index) ? "1" : cAbsent;
        }
        case InputKind::CurrentSite: {
            const InspectorSiteMap* site = Need(Callbacks(context).CtxCurrentSite)();
            return site ? Present(SiteName(context, site)) : cAbsent;
        }
        case InputKind::Sites: {
            auto list = Need(Callbacks(context).CtxSiteMapList);
            std::string observed = "1";
            for (uint32_t i = 0; const InspectorSiteMap* site = list(i); ++i) {
                observed += SiteName(context, site) + "\n";
            }
            return observed;
        }
        case InputKind::Items:
            return ObserveItems(context, key == "relevant");
        case InputKind::Header:
            return ObserveHeader(context, key);
        case InputKind::WakeOnLan: {
            InspectorCidrText cidr = {};
            if (!FacetOf<ClientWakeOnLanContext>(context).GetCidrString(cidr)) return cAbsent;
            cidr.text[sizeof cidr.text - 1] = '\0';
            return Present(cidr.text);
        }
        case InputKind::World:
            return ObserveWorld(context, key, useCaches);
        case InputKind::IpInterfaces:
        case InputKind::Adapters:
            return ObserveNetwork(context, kind, useCaches);
        case InputKind::Service:
            return ObserveService(context, key, useCaches);
        case InputKind::Action:
            return ObserveAction(context, key);
        case InputKind::ActionLock:
            return FacetOf<InspectorActionLockContext>(context).CtxIsActionLocked() ? "11" : "10";
        case InputKind::Now: {
            InspectorClockContext& clock = FacetOf<InspectorClockContext>(context);
            const int64_t now = clock.CtxNow();
            return Present(std::to_string(now) + " " + std::to_string(clock.CtxLocalZoneOffset(now)));
        }
        case InputKind::ZoneOffset:
            return Present(std::to_string(FacetOf<InspectorClockContext>(context).CtxLocalZoneOffset(std::stoll(key))));
        case InputKind::ServerTime:
            return Present(std::to_string(FacetOf<InspectorClockContext>(context).CtxApparentServerTime()));
        case InputKind::BootTime: {
            int64_t boot = 0;
            if (!FacetOf<InspectorClockContext>(context).CtxBootTime(boot)) return cAbsent;
            return Present(std::to_string(boot));
        }
        case InputKind::ClientVersion: {
            const char* version = FacetOf<InspectorClientContext>(context).CtxClientVersion();
            return version ? Present(version) : cAbsent;
        }
        case InputKind::CurrentUser: {
            char name[cUserNameSize] = {};
            if (!FacetOf<InspectorClientContext>(context).CtxCurrentUser(name, sizeof name)) return cAbsent;
            name[sizeof name - 1] = '\0';
            return Present(name);
        }
    }
    return cAbsent;
}

void ClearCaches() {
    Caches& caches = TheCaches();
    caches.worldLoaded = false;
    caches.world.clear();
    caches.systemLoaded = false;
    caches.system.clear();
}

}  // namespace engine
