// The exception of an index at or past the end of what it indexes.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(IndexError, DebuggableException);
