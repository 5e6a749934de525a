// FoundAnalysisTemplateItem: raised inside ActionContentFiller when a part of
// type application/x-tavrel-analysis-template begins: the item is an
// analysis template. It ends the reading early and never leaves the filler,
// which records it in its flag.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(FoundAnalysisTemplateItem, DebuggableException);
