#include "engine/CallbackProbe.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <typeinfo>

// The engine's location object (Observations.cpp defines it).
struct InspectorLocation {
    std::string base;
    std::string name;
};

namespace engine {

namespace {

// Large enough that no agent buffer of a fixed size holds it.
constexpr size_t cOversizedLength = 1 << 17;
constexpr uint32_t cOutOfRange = 0xFFFFFFFFu;

InspectorLocation* ProbeMaker(const char* base, const char* name) {
    return new InspectorLocation{base ? base : "", name ? name : ""};
}

void* ProbeAllocate(uint32_t size) { return std::malloc(size ? size : 1); }

std::string CurrentExceptionName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type->name();
    std::free(demangled);
    return name;
}

std::string Outcome(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        // By the type's name: the agent's classes need not match the
        // engine's view of their bases across the library boundary.
        return std::string("throws ") + CurrentExceptionName();
    }
}

std::string Truth(bool value) { return value ? "true" : "false"; }
template <typename Pointer>
std::string Pointer_(Pointer* pointer) {
    return pointer ? "value" : "null";
}
std::string Location(InspectorLocation* location) {
    std::unique_ptr<InspectorLocation> owned(location);
    return owned ? "value" : "null";
}

struct Probe {
    std::vector<std::string>& lines;
    int number = 0;
    const char* name = "";

    void Next(const char* callbackName) {
        ++number;
        name = callbackName;
    }
    template <typename Function>
    void Run(Function* function, const char* kind, const std::function<std::string(Function*)>& call) {
        std::string outcome = function ? Outcome([&] { return call(function); }) : std::string("absent");
        lines.push_back(std::to_string(number) + " " + name + " " + kind + ": " + outcome);
    }
};

// One line per facet operation: "facet <facet> <operation> <kind>: <outcome>".
void ProbeFacets(InspectorContext* context, std::vector<std::string>& lines) {
    auto line = [&](const char* facet, const char* operation, const char* kind, const std::function<std::string()>& call) {
        lines.push_back(std::string("facet ") + facet + " " + operation + " " + kind + ": " + Outcome(call));
    };
    const std::string big(cOversizedLength, 'x');
    auto* interrupter = dynamic_cast<InspectorInterrupter*>(context);
    line("InspectorInterrupter", "TooSoon", "good", [&] { return interrupter ? Truth(interrupter->TooSoon()) : "absent"; });
    auto* settings = dynamic_cast<ZIVSettingsContext*>(context);
    char value[64];
    line("ZIVSettingsContext", "GetValue", "good", [&] {
        return settings ? Truth(settings->Settings().GetValue("_ZIVClient_Resource_WorkIdle", value, sizeof value))
                        : "absent";
    });
    line("ZIVSettingsContext", "GetValue", "null",
         [&] { return settings ? Truth(settings->Settings().GetValue(nullptr, nullptr, 0)) : "absent"; });
    line("ZIVSettingsContext", "GetValue", "oversized",
         [&] { return settings ? Truth(settings->Settings().GetValue(big.c_str(), value, sizeof value)) : "absent"; });
    auto* relay = dynamic_cast<InspectorRelayContext*>(context);
    line("InspectorRelayContext", "CtxSelectedRelay", "good",
         [&] { return relay ? Pointer_(relay->CtxSelectedRelay()) : "absent"; });
    auto* fips = dynamic_cast<EvalFipsContext*>(context);
    line("EvalFipsContext", "GetFipsData", "good", [&] {
        if (!fips) return std::string("absent");
        InspectorFipsData data = {};
        fips->GetFipsData(data);
        return std::string("done");
    });
    auto* restart = dynamic_cast<InspectorRestartContext*>(context);
    line("InspectorRestartContext", "CtxIsAnyRestartPending", "good",
         [&] { return restart ? Truth(restart->CtxIsAnyRestartPending()) : "absent"; });
    line("InspectorRestartContext", "CtxIsRestartPending", "null",
         [&] { return restart ? Truth(restart->CtxIsRestartPending(ConstData())) : "absent"; });
    line("InspectorRestartContext", "CtxIsRestartPending", "oversized", [&] {
        return restart ? Truth(restart->CtxIsRestartPending(
                             ConstData(reinterpret_cast<const byte*>(big.data()), static_cast<uint32_t>(big.size()))))
                       : "absent";
    });
    auto* lock = dynamic_cast<InspectorActionLockContext*>(context);
    line("InspectorActionLockContext", "CtxIsActionLocked", "good",
         [&] { return lock ? Truth(lock->CtxIsActionLocked()) : "absent"; });
    auto* crypto = dynamic_cast<OpenSSLCryptoInspectorContext*>(context);
    line("OpenSSLCryptoInspectorContext", "HexSHA1", "null", [&] {
        if (!crypto) return std::string("absent");
        crypto->HexSHA1(nullptr);
        return std::string("done");
    });
    line("OpenSSLCryptoInspectorContext", "HexSHA1", "out-of-range", [&] {
        if (!crypto) return std::string("absent");
        crypto->HexSHA1("/nonexistent/probe");
        return std::string("done");
    });
    line("OpenSSLCryptoInspectorContext", "CertificateData", "null", [&] {
        if (!crypto) return std::string("absent");
        crypto->CertificateData(nullptr);
        return std::string("done");
    });
    line("OpenSSLCryptoInspectorContext", "interrupter", "good",
         [&] { return crypto ? Pointer_(crypto->interrupter) : "absent"; });
    auto* wol = dynamic_cast<ClientWakeOnLanContext*>(context);
    line("ClientWakeOnLanContext", "GetCidrString", "good", [&] {
        if (!wol) return std::string("absent");
        InspectorCidrText cidr = {};
        return Truth(wol->GetCidrString(cidr));
    });
}

}  // namespace

std::vector<std::string> ProbeCallbacks(InspectorContext* context) {
    if (!context) throw NoInspectorContext();
    const InspectorCallbacks& c = context->callbacks;
    std::vector<std::string> lines;
    Probe p{lines};
    const std::string big(cOversizedLength, 'x');
    char buffer[256];

    using PathFn = const char*();
    for (auto [fn, label] : {std::pair<PathFn*, const char*>{c.GetExecutableLocation, "GetExecutableLocation"},
                             {c.GetGlobalLocation, "GetGlobalLocation"},
                             {c.GetLibLocation, "GetLibLocation"},
                             {c.GetInspectLocation, "GetInspectLocation"}}) {
        p.Next(label);
        for (const char* kind : {"good", "null", "out-of-range", "oversized"})
            p.Run<PathFn>(fn, kind, [](PathFn* f) { return Pointer_(f()); });
    }

    using NamedLocation = InspectorLocation*(InspectorLocationMaker, const char*);
    for (auto [fn, label] : {std::pair<NamedLocation*, const char*>{c.InspectorSiteAdviceLocation,
                                                                    "InspectorSiteAdviceLocation"},
                             {c.InspectorSiteDataLocation, "InspectorSiteDataLocation"}}) {
        p.Next(label);
        p.Run<NamedLocation>(fn, "good", [](NamedLocation* f) { return Location(f(&ProbeMaker, "ProbeSite")); });
        p.Run<NamedLocation>(fn, "null", [](NamedLocation* f) { return Location(f(nullptr, nullptr)); });
        p.Run<NamedLocation>(fn, "out-of-range", [](NamedLocation* f) { return Location(f(&ProbeMaker, "")); });
        p.Run<NamedLocation>(fn, "oversized",
                             [&](NamedLocation* f) { return Location(f(&ProbeMaker, big.c_str())); });
    }

    using SiteLocation = InspectorLocation*(InspectorLocationMaker, const InspectorSiteMap*);
    const InspectorSiteMap* firstSite = c.CtxSiteMapList ? c.CtxSiteMapList(0) : nullptr;
    for (auto [fn, label] : {std::pair<SiteLocation*, const char*>{c.InspectorProfileLocation, "InspectorProfileLocation"},
                             {c.InspectorProfileFileLocation, "InspectorProfileFileLocation"}}) {
        p.Next(label);
        p.Run<SiteLocation>(fn, "good", [&](SiteLocation* f) { return Location(f(&ProbeMaker, firstSite)); });
        p.Run<SiteLocation>(fn, "null", [](SiteLocation* f) { return Location(f(nullptr, nullptr)); });
        p.Run<SiteLocation>(fn, "out-of-range", [](SiteLocation* f) { return Location(f(&ProbeMaker, nullptr)); });
        p.Run<SiteLocation>(fn, "oversized", [&](SiteLocation* f) { return Location(f(&ProbeMaker, firstSite)); });
    }

    using SiteList = const InspectorSiteMap*(uint32_t);
    p.Next("CtxSiteMapList");
    p.Run<SiteList>(c.CtxSiteMapList, "good", [](SiteList* f) { return Pointer_(f(0)); });
    p.Run<SiteList>(c.CtxSiteMapList, "null", [](SiteList* f) { return Pointer_(f(0)); });
    p.Run<SiteList>(c.CtxSiteMapList, "out-of-range", [](SiteList* f) { return Pointer_(f(cOutOfRange)); });
    p.Run<SiteList>(c.CtxSiteMapList, "oversized", [](SiteList* f) { return Pointer_(f(cOutOfRange - 1)); });

    using SiteNow = const InspectorSiteMap*();
    p.Next("CtxCurrentSite");
    for (const char* kind : {"good", "null", "out-of-range", "oversized"})
        p.Run<SiteNow>(c.CtxCurrentSite, kind, [](SiteNow* f) { return Pointer_(f()); });

    using Instance = void*();
    p.Next("CtxSiteMapHolderInstance");
    for (const char* kind : {"good", "null", "out-of-range", "oversized"})
        p.Run<Instance>(c.CtxSiteMapHolderInstance, kind, [](Instance* f) { return Pointer_(f()); });

    using Group = const InspectorGroupData*(uint64_t);
    p.Next("CtxGetGroupFromId");
    p.Run<Group>(c.CtxGetGroupFromId, "good", [](Group* f) { return Pointer_(f(1)); });
    p.Run<Group>(c.CtxGetGroupFromId, "null", [](Group* f) { return Pointer_(f(0)); });
    p.Run<Group>(c.CtxGetGroupFromId, "out-of-range", [](Group* f) { return Pointer_(f(UINT64_MAX)); });
    p.Run<Group>(c.CtxGetGroupFromId, "oversized", [](Group* f) { return Pointer_(f(UINT64_MAX - 1)); });

    using Lookup = void(ConstData, char*, uint32_t);
    p.Next("LookupCustomSiteName");
    p.Run<Lookup>(c.LookupCustomSiteName, "good", [&](Lookup* f) {
        f(ConstData("ProbeSite"), buffer, sizeof buffer);
        return std::string("done");
    });
    p.Run<Lookup>(c.LookupCustomSiteName, "null", [](Lookup* f) {
        f(ConstData(), nullptr, 0);
        return std::string("done");
    });
    p.Run<Lookup>(c.LookupCustomSiteName, "out-of-range", [&](Lookup* f) {
        f(ConstData("ProbeSite"), buffer, 0);
        return std::string("done");
    });
    p.Run<Lookup>(c.LookupCustomSiteName, "oversized", [&](Lookup* f) {
        f(ConstData(reinterpret_cast<const byte*>(big.data()), static_cast<uint32_t>(big.size())), buffer,
          sizeof buffer);
        return std::string("done");
    });

    using Action = bool(InspectorActionData*);
    for (auto [fn, label] : {std::pair<Action*, const char*>{c.GetActiveActionData, "GetActiveActionData"},
                             {c.GetCurrentActionData, "GetCurrentActionData"}}) {
        p.Next(label);
        InspectorActionData data = {};
        p.Run<Action>(fn, "good", [&](Action* f) { return Truth(f(&data)); });
        p.Run<Action>(fn, "null", [](Action* f) { return Truth(f(nullptr)); });
        p.Run<Action>(fn, "out-of-range", [&](Action* f) { return Truth(f(&data)); });
        p.Run<Action>(fn, "oversized", [&](Action* f) { return Truth(f(&data)); });
    }
    using ActionById = bool(uint64_t, InspectorActionData*);
    p.Next("GetActionDataById");
    {
        InspectorActionData data = {};
        p.Run<ActionById>(c.GetActionDataById, "good", [&](ActionById* f) { return Truth(f(1, &data)); });
        p.Run<ActionById>(c.GetActionDataById, "null", [](ActionById* f) { return Truth(f(1, nullptr)); });
        p.Run<ActionById>(c.GetActionDataById, "out-of-range", [&](ActionById* f) { return Truth(f(UINT64_MAX, &data)); });
        p.Run<ActionById>(c.GetActionDataById, "oversized", [&](ActionById* f) { return Truth(f(UINT64_MAX - 1, &data)); });
    }

    using Analysis = bool(InspectorAnalysisData*);
    p.Next("GetCurrentAnalysisData");
    {
        InspectorAnalysisData data = {};
        p.Run<Analysis>(c.GetCurrentAnalysisData, "good", [&](Analysis* f) { return Truth(f(&data)); });
        p.Run<Analysis>(c.GetCurrentAnalysisData, "null", [](Analysis* f) { return Truth(f(nullptr)); });
        p.Run<Analysis>(c.GetCurrentAnalysisData, "out-of-range", [&](Analysis* f) { return Truth(f(&data)); });
        p.Run<Analysis>(c.GetCurrentAnalysisData, "oversized", [&](Analysis* f) { return Truth(f(&data)); });
    }

    using Sleep = void();
    for (auto [fn, label] : {std::pair<Sleep*, const char*>{c.CtxYieldSleep, "CtxYieldSleep"},
                             {c.CtxTrickleSleep, "CtxTrickleSleep"}}) {
        p.Next(label);
        for (const char* kind : {"good", "null", "out-of-range", "oversized"})
            p.Run<Sleep>(fn, kind, [](Sleep* f) {
                f();
                return std::string("done");
            });
    }

    using ProcessNameFn = bool(uint32_t, char*, uint32_t);
    p.Next("CtxGetProcessName");
    p.Run<ProcessNameFn>(c.CtxGetProcessName, "good", [&](ProcessNameFn* f) { return Truth(f(0, buffer, sizeof buffer)); });
    p.Run<ProcessNameFn>(c.CtxGetProcessName, "null", [](ProcessNameFn* f) { return Truth(f(0, nullptr, 0)); });
    p.Run<ProcessNameFn>(c.CtxGetProcessName, "out-of-range",
                         [&](ProcessNameFn* f) { return Truth(f(cOutOfRange, buffer, sizeof buffer)); });
    p.Run<ProcessNameFn>(c.CtxGetProcessName, "oversized", [&](ProcessNameFn* f) { return Truth(f(0, buffer, 1)); });

    using ByName = bool(const char*, uint32_t*);
    p.Next("CtxGetProcessByName");
    {
        uint32_t index = 0;
        p.Run<ByName>(c.CtxGetProcessByName, "good", [&](ByName* f) { return Truth(f("init", &index)); });
        p.Run<ByName>(c.CtxGetProcessByName, "null", [](ByName* f) { return Truth(f(nullptr, nullptr)); });
        p.Run<ByName>(c.CtxGetProcessByName, "out-of-range", [&](ByName* f) { return Truth(f("", &index)); });
        p.Run<ByName>(c.CtxGetProcessByName, "oversized", [&](ByName* f) { return Truth(f(big.c_str(), &index)); });
    }

    using Active = bool(uint32_t);
    p.Next("CtxGetProcessActive");
    p.Run<Active>(c.CtxGetProcessActive, "good", [](Active* f) { return Truth(f(0)); });
    p.Run<Active>(c.CtxGetProcessActive, "null", [](Active* f) { return Truth(f(0)); });
    p.Run<Active>(c.CtxGetProcessActive, "out-of-range", [](Active* f) { return Truth(f(cOutOfRange)); });
    p.Run<Active>(c.CtxGetProcessActive, "oversized", [](Active* f) { return Truth(f(cOutOfRange - 1)); });

    using ActiveByName = bool(const char*);
    p.Next("CtxGetProcessActiveByName");
    p.Run<ActiveByName>(c.CtxGetProcessActiveByName, "good", [](ActiveByName* f) { return Truth(f("init")); });
    p.Run<ActiveByName>(c.CtxGetProcessActiveByName, "null", [](ActiveByName* f) { return Truth(f(nullptr)); });
    p.Run<ActiveByName>(c.CtxGetProcessActiveByName, "out-of-range", [](ActiveByName* f) { return Truth(f("")); });
    p.Run<ActiveByName>(c.CtxGetProcessActiveByName, "oversized",
                        [&](ActiveByName* f) { return Truth(f(big.c_str())); });

    using Usage = bool(const char*, uint64_t*);
    for (auto [fn, label] : {std::pair<Usage*, const char*>{c.CtxFindAppEvent, "CtxFindAppEvent"},
                             {c.CtxGetAppUsage, "CtxGetAppUsage"}}) {
        p.Next(label);
        uint64_t value = 0;
        p.Run<Usage>(fn, "good", [&](Usage* f) { return Truth(f("init", &value)); });
        p.Run<Usage>(fn, "null", [](Usage* f) { return Truth(f(nullptr, nullptr)); });
        p.Run<Usage>(fn, "out-of-range", [&](Usage* f) { return Truth(f("", &value)); });
        p.Run<Usage>(fn, "oversized", [&](Usage* f) { return Truth(f(big.c_str(), &value)); });
    }

    using Counter = uint32_t();
    p.Next("CtxGetProcessTableGeneration");
    for (const char* kind : {"good", "null", "out-of-range", "oversized"})
        p.Run<Counter>(c.CtxGetProcessTableGeneration, kind, [](Counter* f) {
            f();
            return std::string("done");
        });

    using FindLibrary = const InspectorLibraryEntry*(const char*, uint32_t);
    p.Next("CtxFindInspectorLibrary");
    p.Run<FindLibrary>(c.CtxFindInspectorLibrary, "good", [](FindLibrary* f) { return Pointer_(f("libEngine.so", 12)); });
    p.Run<FindLibrary>(c.CtxFindInspectorLibrary, "null", [](FindLibrary* f) { return Pointer_(f(nullptr, 0)); });
    p.Run<FindLibrary>(c.CtxFindInspectorLibrary, "out-of-range", [](FindLibrary* f) { return Pointer_(f("", 0)); });
    p.Run<FindLibrary>(c.CtxFindInspectorLibrary, "oversized",
                       [&](FindLibrary* f) { return Pointer_(f(big.c_str(), static_cast<uint32_t>(big.size()))); });

    using GetLibrary = const InspectorLibraryEntry*(uint32_t);
    p.Next("CtxGetInspectorLibrary");
    p.Run<GetLibrary>(c.CtxGetInspectorLibrary, "good", [](GetLibrary* f) { return Pointer_(f(0)); });
    p.Run<GetLibrary>(c.CtxGetInspectorLibrary, "null", [](GetLibrary* f) { return Pointer_(f(0)); });
    p.Run<GetLibrary>(c.CtxGetInspectorLibrary, "out-of-range", [](GetLibrary* f) { return Pointer_(f(cOutOfRange)); });
    p.Run<GetLibrary>(c.CtxGetInspectorLibrary, "oversized", [](GetLibrary* f) { return Pointer_(f(cOutOfRange - 1)); });

    using System = bool(InspectorSystemData*);
    p.Next("GetInspectorSystemData");
    {
        InspectorSystemData data = {};
        p.Run<System>(c.GetInspectorSystemData, "good", [&](System* f) { return Truth(f(&data)); });
        p.Run<System>(c.GetInspectorSystemData, "null", [](System* f) { return Truth(f(nullptr)); });
        p.Run<System>(c.GetInspectorSystemData, "out-of-range", [&](System* f) { return Truth(f(&data)); });
        p.Run<System>(c.GetInspectorSystemData, "oversized", [&](System* f) { return Truth(f(&data)); });
    }

    using Store = InspectorSettingStore*();
    for (auto [fn, label] : {std::pair<Store*, const char*>{c.CtxSettingStore, "CtxSettingStore"},
                             {c.CtxSitesStore, "CtxSitesStore"}}) {
        p.Next(label);
        for (const char* kind : {"good", "null", "out-of-range", "oversized"})
            p.Run<Store>(fn, kind, [](Store* f) { return Pointer_(f()); });
    }

    using Dns = char*(void* (*)(uint32_t));
    p.Next("GetDnsDomainName");
    p.Run<Dns>(c.GetDnsDomainName, "good", [](Dns* f) {
        char* name = f(&ProbeAllocate);
        std::string outcome = Pointer_(name);
        std::free(name);
        return outcome;
    });
    p.Run<Dns>(c.GetDnsDomainName, "null", [](Dns* f) { return Pointer_(f(nullptr)); });
    p.Run<Dns>(c.GetDnsDomainName, "out-of-range", [](Dns* f) {
        char* name = f(&ProbeAllocate);
        std::free(name);
        return std::string("done");
    });
    p.Run<Dns>(c.GetDnsDomainName, "oversized", [](Dns* f) {
        char* name = f(&ProbeAllocate);
        std::free(name);
        return std::string("done");
    });

    using Properties = bool(const InspectorSiteMap*, InspectorKestleData*, bool);
    p.Next("KRGetKestleProperties");
    {
        InspectorKestleData data = {};
        const InspectorSiteMap* site = c.CtxCurrentSite ? c.CtxCurrentSite() : nullptr;
        p.Run<Properties>(c.KRGetKestleProperties, "good", [&](Properties* f) { return Truth(f(site, &data, false)); });
        p.Run<Properties>(c.KRGetKestleProperties, "null", [](Properties* f) { return Truth(f(nullptr, nullptr, true)); });
        p.Run<Properties>(c.KRGetKestleProperties, "out-of-range", [&](Properties* f) {
            InspectorKestleData far = {};
            far.index = cOutOfRange;
            return Truth(f(site, &far, false));
        });
        p.Run<Properties>(c.KRGetKestleProperties, "oversized", [&](Properties* f) {
            InspectorKestleData far = {};
            far.index = cOutOfRange - 1;
            return Truth(f(site, &far, true));
        });
    }

    using Header = bool(InspectorKestleData*);
    for (auto [fn, label] : {std::pair<Header*, const char*>{c.KRGetKestleHeaderSize, "KRGetKestleHeaderSize"},
                             {c.KRGetKestleHeaderData, "KRGetKestleHeaderData"}}) {
        p.Next(label);
        p.Run<Header>(fn, "good", [&](Header* f) {
            InspectorKestleData data = {};
            data.headerBuffer = buffer;
            data.headerSize = sizeof buffer;
            return Truth(f(&data));
        });
        p.Run<Header>(fn, "null", [](Header* f) { return Truth(f(nullptr)); });
        p.Run<Header>(fn, "out-of-range", [&](Header* f) {
            InspectorKestleData data = {};
            data.index = cOutOfRange;
            data.headerBuffer = buffer;
            data.headerSize = sizeof buffer;
            return Truth(f(&data));
        });
        p.Run<Header>(fn, "oversized", [&](Header* f) {
            InspectorKestleData data = {};
            data.unavailable = 1;
            data.headerBuffer = buffer;
            data.headerSize = sizeof buffer;
            return Truth(f(&data));
        });
    }

    using FieldFn = bool(InspectorSpan, InspectorSpan*, InspectorSpan*, InspectorSpan*);
    p.Next("KRGetKestleHeader");
    {
        static const char cHeader[] = "A: 1\r\nB: 2\r\n\r\n";
        const InspectorSpan text = {cHeader, cHeader + sizeof cHeader - 1};
        p.Run<FieldFn>(c.KRGetKestleHeader, "good", [&](FieldFn* f) {
            InspectorSpan name = {nullptr, nullptr}, value = {nullptr, nullptr}, rest = {nullptr, nullptr};
            return Truth(f(text, &name, &value, &rest));
        });
        p.Run<FieldFn>(c.KRGetKestleHeader, "null",
                       [&](FieldFn* f) { return Truth(f(InspectorSpan{nullptr, nullptr}, nullptr, nullptr, nullptr)); });
        p.Run<FieldFn>(c.KRGetKestleHeader, "out-of-range", [&](FieldFn* f) {
            InspectorSpan name = {nullptr, nullptr}, value = {nullptr, nullptr}, rest = {nullptr, nullptr};
            return Truth(f(InspectorSpan{cHeader + 4, cHeader}, &name, &value, &rest));
        });
        p.Run<FieldFn>(c.KRGetKestleHeader, "oversized", [&](FieldFn* f) {
            const std::string huge = "A: " + big + "\r\n";
            InspectorSpan name = {nullptr, nullptr}, value = {nullptr, nullptr}, rest = {nullptr, nullptr};
            return Truth(f(InspectorSpan{huge.data(), huge.data() + huge.size()}, &name, &value, &rest));
        });
    }

    using Flag = bool();
    for (auto [fn, label] : {std::pair<Flag*, const char*>{c.CtxFilesMissing, "CtxFilesMissing"},
                             {c.CtxGetEvaluationContextFlag, "CtxGetEvaluationContextFlag"}}) {
        p.Next(label);
        for (const char* kind : {"good", "null", "out-of-range", "oversized"})
            p.Run<Flag>(fn, kind, [](Flag* f) {
                f();
                return std::string("done");
            });
    }
    p.Next("CtxGetIndexGeneration");
    for (const char* kind : {"good", "null", "out-of-range", "oversized"})
        p.Run<Counter>(c.CtxGetIndexGeneration, kind, [](Counter* f) {
            f();
            return std::string("done");
        });
    ProbeFacets(context, lines);
    return lines;
}

}  // namespace engine
