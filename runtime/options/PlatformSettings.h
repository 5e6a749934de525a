// The platform functions behind the options manager: the task priority
// level, the reload of the configuration, the default storage and library
// locations, and the action-site masthead file. Any thread; the locations
// are made once.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

namespace UnixPlatform {

// The environment variable naming the action-site masthead file.
inline constexpr char cActionMastheadPathVariable[] = "ZIVClientActionMastheadPath";

// Keeps the level (0, 1 or 2) as the current task priority level and returns
// it; the process's scheduling priority is not changed.
int32_t SetTaskPriority(int32_t level);
// The level last set (0 at start).
int32_t GetTaskPriority();
// ReparseConfigFile.
void RefreshOptions();
// "/var/opt/ZIVClient" and "/opt/ZIVClient/ZIVLib".
const FileLocation& GetDefaultStorageLocation();
const FileLocation& GetDefaultLibLocation();
// The file named by ZIVClientActionMastheadPath: read at each call until the
// variable is found set, then kept for the life of the process; the empty
// location while it is unset.
FileLocation ActionMasthead();
// When file differs from ActionMasthead (ASCII case ignored), puts a copy of
// it there: copied beside the target, flushed and renamed over it, so that
// readers see the old masthead or the new one, whole. True, or false when
// there is no masthead location or the copy fails.
bool SetActionMasthead(const FileLocation& file);
bool GetUseUrlMoniker();
// Nothing on this platform.
void TransferOldActionLock();

// For tests: forget the masthead location found so far.
void ResetActionMastheadForTesting();

}  // namespace UnixPlatform
