/*
 * Supplies the hook table's default entries, plain functions that ignore their arguments, so each
 * hook can be called before start-up replaces it.
 */
#include "runtime/storage/SiteNamingHooks.h"

namespace {

bool NoRegisteredSite(const URL&, Stringy&) { return false; }

bool NameFree(const Stringy&) { return false; }

ConstData NoText(const URL&) { return ConstData(); }

}  // namespace

constinit const SiteNamingHooks SiteNamingHooks::cDefaults{
    .RegisteredNameOf = NoRegisteredSite,
    .IsRegisteredName = NameFree,
    .UrlText = NoText,
};
