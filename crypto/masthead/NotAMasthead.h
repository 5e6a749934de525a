// The signed content is not a masthead: neither multipart/related with the
// masthead type parameter nor multipart/signed.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(NotAMasthead, DebuggableException);
