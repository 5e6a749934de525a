// Whether a signer chain may publish for a site: the chain has 3 or 4
// certificates and one of the site masthead's authorized chains (of at
// least 3) has the same registrar (X509_cmp equal, or the same first common
// name) and the same owner (X509_cmp equal, or the same serial number,
// public key and "GatherURL:" value), so an owner certificate reissued
// with the same key, serial number and gather URL still publishes. Only
// reads; the set's thread.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/signatures/SignatureSet.h"

bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& masthead, STACK_OF(X509) * chain);
// Throws CertificateNotAuthorizedToPublish when the former is false.
void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& masthead, STACK_OF(X509) * chain);
