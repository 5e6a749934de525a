// ActionGroupHeaderError: the group headers of a content item could not be
// read: the item is neither a 7.0-format action (multipart/related of the
// action type) nor an action group (multipart/digest), or its header ended
// without a body. The taker of actions treats such an item as badly formed.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(ActionGroupHeaderError, DebuggableException);
