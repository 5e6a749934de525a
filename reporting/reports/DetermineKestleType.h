// DetermineKestleType: classifies a content item once by the MIME structure
// of its message and records the kind in the low byte of its notation's
// action-state flag word (ActionStateFlags::cKindMask): a new-style
// analysis, an analysis template, an old-style analysis, a single action,
// or anything else. The report selection decides from the kind which items'
// relevance a report carries. Main thread (the item is read through the
// open-file cache).
#pragma once

class MessageLocation;
class NotationReference;

// Reads the item's message again and sets one kind bit (a new-style analysis
// also gets its Analysis flag). Throws what ActionContentFiller throws (a
// malformed message, the file layer's errors), the item then left
// unclassified.
void DetermineKestleType(MessageLocation& item, NotationReference& notation);
