// ParseActionUIFlags: reads the "action-ui-1" value, three flags "0" or "1"
// separated by commas with blanks and tabs allowed before each flag and each
// comma ("1, 0 ,1"), into an ActionData: m_uiRequireUser, m_uiPreview and
// m_uiCancellable, with m_uiGiven set once the first flag was read. The
// value ends at its last byte or at a NUL, whichever comes first; text after
// the third flag is ignored. Never throws; main thread (the ActionData's).
#pragma once

#include "actions/items/ActionData.h"
#include "foundation/bytes/ConstData.h"

// True when all three flags were read. False when the value is malformed:
// nothing is stored when the first flag is not "0" or "1"; otherwise the
// flags read before the fault stay stored (two good flags set
// m_uiRequireUser and m_uiPreview and answer false).
bool ParseActionUIFlags(ConstData value, ActionData& data);
