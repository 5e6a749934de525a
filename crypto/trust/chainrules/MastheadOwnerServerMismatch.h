// The owner's "Server:" value is empty or is not the host of the masthead's gather URL.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerServerMismatch, MastheadChainRuleBroken);
