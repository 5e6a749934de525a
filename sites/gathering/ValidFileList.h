// ValidFileList: whether a stored site file list still verifies under the
// keys of a masthead, for start-up when the installed action-site masthead
// changed: the masthead must verify as a product-family or action site, and
// the list must be signed by an owner it authorizes (as for an action site,
// validity periods not enforced). Main thread.
#pragma once

#include "foundation/strings/FileLocation.h"

// Every failure of either file reads as false; only std::bad_alloc passes on.
bool ValidFileList(const FileLocation& masthead, const FileLocation& fileList);
