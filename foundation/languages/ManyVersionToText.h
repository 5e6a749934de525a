// The text form of many-part versions: the decimal parts joined by ',', no
// spaces, trailing zero parts left out, so the all-zero version is the
// empty text ('1,2,3'; '0,7'). At most 128 parts of at most 10 digits make
// at most 1407 characters. Pure functions; any thread.
#pragma once


#include "foundation/bytes/ConstData.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

// v has at most 128 parts; a longer view is cut at 1407 bytes, and a ','
// that no longer fits throws DataOverflow.
USAsciiStringOfCapacity<1407> ManyVersionToText(ConstManyVersionRef v);

// Reads the parts of the text (see ManyVersionMaker.h); never fails.
ManyVersionOfSize<ManyVersion::fixedSize> TextToManyVersion(ConstData text);

// The SHA-1 of the text is ManyVersionToSHA1 in crypto/openssl/digests/ManyVersionToSHA1.h.
