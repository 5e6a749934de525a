// FoundNewStyleAnalysisItem: raised inside ActionContentFiller when the item
// turns out to be a new-style analysis (multipart/related with the "type"
// parameter "application/x-tavrel-itclient-analysis"); it ends the reading
// early and never leaves the filler, which records it in its flag.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(FoundNewStyleAnalysisItem, DebuggableException);
