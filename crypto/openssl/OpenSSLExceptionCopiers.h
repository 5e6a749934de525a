// The exception copiers the OpenSSL code needs, so that failures keep their
// class when they travel between threads: the standard exception family
// first, then PKCS7SignatureVerifyFailed, which the verification outcome
// carries across and which must come back as itself. They are registered
// from one ordered list, once per process, when OpenSSL is set up -- never
// by static initialisers, whose order across files is not defined.
#pragma once

// Registers the list on the first call; later calls do nothing. Any thread.
void RegisterOpenSSLExceptionCopiers();
