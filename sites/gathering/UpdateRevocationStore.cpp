/*
 * Feeds a site's revocation data into the shared store, preferring separate CRL files and falling
 * back to the signed combined file when none of them could be read. The site's certificates are
 * read first because both routes need them. The outer function turns a DebuggableException from
 * either route into a debug message, so the caller carries on.
 */
#include "sites/gathering/UpdateRevocationStore.h"

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "crypto/signed/ReadActionFile.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

void Update(const Site& site, const SignatureAcceptancePolicy& policy) {
    const FileLocation& directory = site.SiteDirectory();
    AutoX509Stack certificates = ReadSiteCertificates(directory);
    bool any = false;
    for (TypedFileLoop loop(directory, "*_crl.dat"); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile()) continue;
        AutoX509_CRL crl;
        // One unreadable CRL is skipped without ending the loop, and it does not set any, so a
        // site whose CRL files all fail still reaches the fallback.
        try {
            crl = ReadCRLFile(loop.Current());
        } catch (const DebuggableException&) {
            continue;
        }
        X509RevocationStore::The().Add(crl.Get(), certificates.Get());
        any = true;
    }
    if (any) return;
    const FileLocation revocations(directory, StoragePath::cRESERVED_FILENAME_REVOCATIONDAT);
    FileItem file;
    // A site without the combined file is a normal case and ends quietly.
    if (!file.TryToGet(revocations)) return;
    SignatureSet signatures;
    ReadActionFile(revocations, policy, signatures, certificates.Get());
}

}  // namespace

void UpdateRevocationStore(const Site& site, const SignatureAcceptancePolicy& policy) {
    try {
        Update(site, policy);
    } catch (const DebuggableException& e) {
        EMsg::DebugMessage("UpdateRevocationStore error", e.what());
    }
}
