// The masthead's organization, gather URL or site name is empty where the rule requires all three.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadHeaderValueEmpty, MastheadChainRuleBroken);
