// The signer chain has a number of certificates the rule does not allow.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadChainLengthRefused, MastheadChainRuleBroken);
