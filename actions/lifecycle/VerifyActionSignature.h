// VerifyActionSignature: whether an action's content file is signed by a
// publisher the installed action-site masthead authorizes for the action's
// site, under the same policy gathering applies to that site's file lists
// with the action checks on: a signer refused for actions, or a signature
// meant for another site, does not pass. The extra certificates a site
// delivers ("*_crt.dat", else "CertStore.dat") may complete the signer's
// chain. Everything built lives for one call; main thread (the masthead's
// header reader uses the engine's guard).
#pragma once

#include "foundation/strings/Stringy.h"

class MessageFile;
class Site;

// True when the file at contentFile's location verifies and a signer is
// authorized; signer then receives that signer's display name: the text
// after "DBName:" of its first subject name entry with that head, or its
// first common name when that is empty (left as it was without a signer
// certificate). False for a null site, a site URL without '/', an action
// masthead that is missing or does not verify, and a file that does not
// verify or whose signers are not authorized; nothing is logged. Throws
// only std::bad_alloc.
bool VerifyActionSignature(const MessageFile& contentFile, const Site* site, Stringy& signer);
