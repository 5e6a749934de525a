// ActionGroupHeadersComplete: thrown by ActionGroupMaker at the body of an
// action or action group, once every group header has been handed on, to
// stop the reading of the item there (the body is of no interest to it).
// ReadActionGroup catches it; it never leaves that function.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(ActionGroupHeadersComplete, DebuggableException);
