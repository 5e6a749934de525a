// UpdateRevocationStore: takes the revocation lists a custom or action site
// publishes among its files into the process-wide revocation store: every
// "*_crl.dat" with the site's "*_crt.dat" certificates (or "CertStore.dat")
// as the possible signers, or, without CRL files, the signed "Revocations.dat"
// verified under the site's file-list policy. A failure is an event message
// and the synchronisation goes on; only std::bad_alloc passes on. Main
// thread.
#pragma once

class SignatureAcceptancePolicy;
class Site;

void UpdateRevocationStore(const Site& site, const SignatureAcceptancePolicy& policy);
