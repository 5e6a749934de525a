// A masthead that is not one, fails its signature policy, names a registrar
// of no known kind, cannot be read, or whose gather or location URL is
// missing or local.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(InvalidMastheadError, DebuggableException);
