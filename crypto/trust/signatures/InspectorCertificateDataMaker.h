// The engine's view of a certificate (engine/InspectorCryptoRecords.h): its
// SHA-1 fingerprint as hexadecimal text and the start of its validity. A
// pure function of the certificate; any thread.
#pragma once

#include <openssl/x509.h>

#include "engine/InspectorCryptoRecords.h"

// The record of the certificate, padding zeroed. Throws
// ConstDataCapacityExceeded when the fingerprint text is longer than 40
// characters (a null certificate has an empty one), and the exceptions of
// ReadASN1_TIME for a notBefore time it does not read.
InspectorCertificateData MakeInspectorCertificateData(X509* certificate);
