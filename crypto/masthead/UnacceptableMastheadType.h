// No chain rule of the accepted masthead types authorizes a signer chain.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(UnacceptableMastheadType, DebuggableException);
