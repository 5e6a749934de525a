// ItemContentType: the top-level content type of one content item, read
// again from the item's own header in its content file; the reading stops
// where the body begins, so a large group is not read through. Main thread
// (the content file is held open through the open-file cache for the call).
#pragma once

#include "formats/mime/MIMEType.h"

class MessageLocation;

// The type of the item's "content-type" field; text/plain when it has none.
// Throws the file layer's errors of opening and reading the content file
// and ContentTypeParameterTooLong for a parameter the type reader cannot
// hold.
MIMEType ItemContentType(const MessageLocation& item);
