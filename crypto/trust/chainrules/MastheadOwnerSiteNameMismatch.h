// The owner's "Sitename:" value differs from the masthead's site name.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerSiteNameMismatch, MastheadChainRuleBroken);
