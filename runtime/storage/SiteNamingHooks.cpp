#include "runtime/storage/SiteNamingHooks.h"

namespace {

bool NoRegisteredSite(const URL&, Stringy&) { return false; }

bool NameFree(const Stringy&) { return false; }

ConstData NoText(const URL&) { return ConstData(); }

}  // namespace

const SiteNamingHooks& SiteNamingHooks::Defaults() {
    static const SiteNamingHooks defaults{
        .RegisteredNameOf = NoRegisteredSite,
        .IsRegisteredName = NameFree,
        .UrlText = NoText,
    };
    return defaults;
}

SiteNamingHooks& SiteNamingHooks::The() {
    static SiteNamingHooks hooks = Defaults();
    return hooks;
}
