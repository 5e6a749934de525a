// Copying a signature set met a verified signer whose supporting list is
// neither one of the set's merged lists nor a signature's own certificates,
// so the copy has no list to point it at.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MapSupportListFailed, DebuggableException);
