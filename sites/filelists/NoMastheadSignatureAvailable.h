// A file-list policy was asked to authorize a signer before it was given
// the signatures of the site's masthead.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(NoMastheadSignatureAvailable, DebuggableException);
