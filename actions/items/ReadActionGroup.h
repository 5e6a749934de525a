// ReadActionGroup: reads the group headers of one content item from its byte
// range in a content file, through an ActionGroupMaker, into a header
// receiver. Main thread (the content files' readers); the receiver belongs
// to the caller.
#pragma once

#include <cstdint>

#include "actions/items/ActionGroupHeaderReceiver.h"
#include "foundation/bytes/Range.h"
#include "foundation/strings/FileLocation.h"

// Reads [range.begin, range.end) of the file as one MIME message. Returns
// once the item showed itself an action group or a 7.0-format action, its
// headers received. Throws ActionGroupHeaderError for any other item and
// for a reading that ends before the body; the file layer's and the message
// readers' exceptions (ContentTypeParameterTooLong among them) pass as they
// are.
void ReadActionGroup(const FileLocation& file, const Range<uint32_t>& range, ActionGroupHeaderReceiver& headers);
