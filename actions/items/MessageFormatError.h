// MessageFormatError: the MIME structure of an action or analysis item is
// not one this agent accepts: a top-level type other than text/plain,
// text/html, application/x-tavrel-itclient-analysis, multipart/mixed and
// multipart/related, or a part of a multipart/related item that is neither
// its description, a script part nor the item itself. Callers treat the item
// as malformed.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MessageFormatError, DebuggableException);
