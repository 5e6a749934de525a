// The chain has no site owner certificate.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerMissing, MastheadChainRuleBroken);
