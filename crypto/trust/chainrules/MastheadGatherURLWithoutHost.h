// The masthead's gather URL does not parse as a URL with a host.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadGatherURLWithoutHost, MastheadChainRuleBroken);
