// Copying a signature set met a verified signer whose signer info is not one
// of the set's signatures', or whose counterpart in the copied signature is
// missing, so the copy has no signer info to point it at.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MapSignerInfoFailed, DebuggableException);
