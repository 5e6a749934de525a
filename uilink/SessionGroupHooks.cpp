/*
 * Fixed answers for every group query: membership is denied, and the list and purge calls leave
 * everything untouched.
 */
#include "uilink/SessionGroupHooks.h"

void GetLocalGroupList(int, std::list<std::string>&) {}

bool IsDomainGroupMember(int, uint32_t, const ConstData&) { return false; }

bool IsDomainGroupMember(int, uint32_t, const char*) { return false; }

void PurgeDomainGroupCacheEntries(int, uint32_t) {}

void PurgeOldDomainGroupCacheEntries(Instant, Instant) {}
