// LocateActionParts: finds the script and the description of an action item
// in its content file. The item must be a multipart/related message with
// exactly one script part, of type application/x-tavrel-itclient-action;
// its description is the related message's text part, when there is one.
// Main thread (ActionContentFiller reads through the open-file cache).
#pragma once

#include <cstdint>

#include "foundation/bytes/Range.h"
#include "foundation/strings/Stringy.h"
#include "formats/mime/MIMEType.h"

class ActionContent;
class MessageLocation;

// A multipart/related item whose one part is an
// application/x-tavrel-itclient-action script: an action item.
bool IsSingleActionPart(const ActionContent& content);

// Both ranges are set to zero first. For an action item: script is the
// action part's body and description the description's body (zero when the
// item has none), both as byte positions in the item's content file, subject
// is the item's own subject, and the answer is true. For any other item
// (a new-style analysis, an analysis template, another top-level type, no or
// more script parts, a script part of another type) the answer is false, the ranges stay zero and
// subject is not touched. Throws what ActionContentFiller throws
// (MessageFormatError for a structure it refuses, the file layer's errors).
bool LocateActionParts(const MessageLocation& item, Range<uint32_t>& script, Range<uint32_t>& description,
                       Stringy& subject);

// The same, and also: topType receives the item's top-level content type as
// far as the reading got (a type not known when the reading stopped before
// the item's body began).
bool LocateActionParts(const MessageLocation& item, Range<uint32_t>& script, Range<uint32_t>& description,
                       Stringy& subject, MIMEType& topType);
