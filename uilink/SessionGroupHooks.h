// The group-membership hooks through which the I/O manager tests whether a
// channel's user belongs to named groups. This platform knows no local or
// domain groups: the lists stay empty, no user is a member, and there is no
// cache to purge. The int is a channel's user handle (0 here), the unsigned
// number its channel id. Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

// Adds nothing to groups.
void GetLocalGroupList(int userHandle, std::list<std::string>& groups);
bool IsDomainGroupMember(int userHandle, uint32_t channelId, const ConstData& group);
bool IsDomainGroupMember(int userHandle, uint32_t channelId, const char* group);
void PurgeDomainGroupCacheEntries(int userHandle, uint32_t channelId);
void PurgeOldDomainGroupCacheEntries(Instant oldest, Instant now);
