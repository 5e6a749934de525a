// An operator's certificate may not sign this site's file list: it is
// neither the site's own operator nor an administrator.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(FileListSignatureAuthorizationDenied, DebuggableException);
