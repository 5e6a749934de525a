// The two download outcomes that end an action's evaluation for good: the
// download manager cannot work (no usable storage folder) or the action's
// download job failed. Thrown by the state evaluation; taking the action
// records them as the state codes DownloadConfigurationFailed and
// DownloadJobFailed.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(DownloadConfigurationError, DebuggableException);
ZIV_EXCEPTION_CLASS(DownloadJobFailed, DebuggableException);
