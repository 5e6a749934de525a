// The root of the exceptions of the masthead chain rules: each names the
// step of a rule that a signer chain broke.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(MastheadChainRuleBroken, DebuggableException);
