// The owner's first organization is empty where one is required, or differs from the masthead's organization.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadOwnerOrganizationMismatch, MastheadChainRuleBroken);
