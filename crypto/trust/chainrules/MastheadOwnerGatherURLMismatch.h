// The owner's "GatherURL:" value differs from the masthead's gather URL.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerGatherURLMismatch, MastheadChainRuleBroken);
