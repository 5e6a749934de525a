// NoSuchAction: no action item of an action site has the id asked for (or
// a stop request ended the search). Thrown by the action manager's lookup
// of an action item by id; its callers catch it.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(NoSuchAction, DebuggableException);
