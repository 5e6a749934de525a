// RelevantActionNotFound: a lookup in the relevant-action list found no
// entry that fits (or a stop request ended the walk). The reply handling of
// the action manager catches it and drops the reply.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(RelevantActionNotFound, DebuggableException);
