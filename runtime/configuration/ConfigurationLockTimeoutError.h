// ConfigurationLockTimeoutError: another process held the record lock on the
// configuration file's side file (the path followed by ".lock") for longer
// than a save waits for it (SideFileLockWait in ConfigurationRegistry.h), as
// a stopped peer would. The save fails and its text names this class.
#pragma once

#include "runtime/files/FileErrors.h"

ZIV_EXCEPTION_CLASS(ConfigurationLockTimeoutError, FileLockError);
