// The chain has no registrar certificate, or its common name does not name the rule's kind of registrar.
#pragma once

#include "crypto/trust/chainrules/MastheadChainRuleBroken.h"

ZIV_EXCEPTION_CLASS(MastheadRegistrarRefused, MastheadChainRuleBroken);
