// Readers of what site certificates carry: the subject's "name" entries
// (NID 173) whose values begin with a head ("GatherURL:", "Server:",
// "Sitename:", "Type:", "RetiredURL:"), the registrar prefixes of the registrar
// certificate's common name, the positions of a signer chain (signer first,
// root last) and the serial number as a 32-bit value. Views returned point
// into the certificate and live as long as it. Certificates are only read;
// any thread.
#pragma once

#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/ConstData.h"

// The registrar common-name prefixes: "VornixSite Registrar:" for
// product-family sites, "ActionSite Registrar:" for action sites.
ConstData VornixSiteRegistrarName();
ConstData ActionSiteRegistrarName();

// The value bytes of the subject's first common name; empty for null.
ConstData CommonName(X509* certificate);
// For the first subject "name" entry whose value bytes begin with head, the
// bytes after the head, as stored (no trimming, no string-type conversion);
// empty when there is none or for a null certificate.
ConstData FirstNameWithHead(X509* certificate, ConstData head);
// The same for every such entry in subject order, at most limit of them.
std::vector<ConstData> NamesWithHead(X509* certificate, ConstData head, size_t limit);
ConstData GatherURL(X509* certificate);         // "GatherURL:"
ConstData Server(X509* certificate);            // "Server:"
ConstData SiteName(X509* certificate);          // "Sitename:"
ConstData AdministratorType(X509* certificate); // "Type:"
// Every "RetiredURL:" value: the URLs a site was gathered from before its
// owner certificate was reissued for the current "GatherURL:".
std::vector<ConstData> RetiredURLs(X509* certificate);
// True when the "Type:" value is empty or absent, or is exactly "Administrator".
bool IsAdministrator(X509* certificate);

// The certificate at count-1, count-2 and count-3 of the chain; null when
// the chain is null or too short.
X509* RootCertificate(STACK_OF(X509) * chain);
X509* RegistrarCertificate(STACK_OF(X509) * chain);
X509* OwnerCertificate(STACK_OF(X509) * chain);

// The serial number; 0 for a null certificate, no number, an encoding of
// more than 4 content bytes or a value below 1.
uint32_t SerialNumber(X509* certificate);
