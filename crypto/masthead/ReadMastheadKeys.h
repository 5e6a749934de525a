// ReadMastheadKeys: reads and verifies a masthead only for its signers, the
// keys under which the site's own files are then checked (file lists,
// revocation files, action content). The masthead must be signed for a
// product-family or an action site; its headers are read only to authorize
// the chain, its body parts are dropped. Main thread (the header reader's
// guard is the engine's).
#pragma once

#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/strings/FileLocation.h"

// Fills keys with the masthead's verified and authorized signers. Throws as
// ReadMasthead.
void ReadMastheadKeys(const FileLocation& masthead, SignatureSet& keys);
