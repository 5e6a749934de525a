// DownloadInactivityTimeout: a download received nothing for the inactivity
// time-out. No data; what() is the class name.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(DownloadInactivityTimeout, DebuggableException);
