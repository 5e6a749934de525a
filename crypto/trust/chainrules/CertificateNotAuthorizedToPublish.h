// A publisher's chain matches none of the chains that authorized the site's
// masthead.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(CertificateNotAuthorizedToPublish, DebuggableException);
