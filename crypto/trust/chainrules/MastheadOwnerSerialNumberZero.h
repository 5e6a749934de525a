// The owner's serial number is missing, not positive or longer than 4 bytes.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerSerialNumberZero, MastheadChainRuleBroken);
