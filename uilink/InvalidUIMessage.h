// InvalidUIMessage: a document from a UI program without text, or with text
// in which no element starts. Thrown and caught inside the I/O manager's
// handling of one document, which it ends.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(InvalidUIMessage, DebuggableException);
