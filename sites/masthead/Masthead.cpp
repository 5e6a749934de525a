/*
 * Loads a site's masthead from a file, verifies its signature, and keeps the values the agent
 * needs later. Load drives the work: ReadAndVerify parses the file, finds the site type and signer
 * details and hands the headers to Set, then TestURLs checks the stored gather or location URL.
 * The load state changes to loaded only after both steps, so values may be present in an object
 * that is not authorized. The part ranges recorded during the read let ReadPart and OperatorSet
 * return to the same file afterwards.
 */
#include "sites/masthead/Masthead.h"

#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "foundation/streams/StringReceiver.h"
#include "foundation/time/TimeObject.h"
#include "formats/url/URLEncodedData.h"
#include "runtime/files/ReadFile.h"
#include "sites/masthead/InvalidMastheadError.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/ReadMasthead.h"
#include "crypto/trust/chainrules/SiteCertificateFields.h"
#include "sites/operators/MastheadOperatorSet.h"

namespace {

// The kinds of site an agent subscribes to through a masthead.
constexpr MastheadTypeSet cAcceptedTypes = cProductFamilySite | cActionSite;

Stringy Decoded(ConstData text) { return URLToStringy(text); }
Stringy Raw(ConstData text) { return Stringy(text); }

// An absent certificate time becomes a default Instant, so ReadASN1_TIME is not handed a null
// pointer.
Instant CertificateTime(const ASN1_TIME* time) {
    if (!time) return Instant();
    return Instant(ReadASN1_TIME(time));
}

}  // namespace

// Chains are tried in order and the first registrar name that matches decides; a chain with
// another registrar is passed over rather than ending the search.
bool GetMastheadType(const PKCS7SignatureSet& signatures, MastheadType& type) {
    for (size_t i = 0; i < signatures.AuthorizedCount(); ++i) {
        const ConstData name = FirstCommonName(RegistrarCertificate(signatures.AuthorizedChain(i)));
        if (name.StartsWith(VornixSiteRegistrarName())) {
            type = cProductFamilySite;
            return true;
        }
        if (name.StartsWith(ActionSiteRegistrarName())) {
            type = cActionSite;
            return true;
        }
    }
    return false;
}

void Masthead::Load(const FileLocation& location, const FileLocation& file, GuardReceiverBase& guard) {
    // Reset before anything can throw, so reloading an object that was authorized leaves it
    // unauthorized if the new file fails.
    m_loadState = cNotLoaded;
    try {
        // The order matters: TestURLs works on m_gatherURL and m_location, which ReadAndVerify has
        // just filled.
        ReadAndVerify(file, guard);
        TestURLs(location, m_gatherURL, m_location);
    } catch (const NoAuthorizedSignature&) {
        throw;
    } catch (const InvalidMastheadError&) {
        // The specific handlers must stand before the DebuggableException one, which would
        // otherwise catch this type as well, since it derives from that base.
        throw;
    } catch (const DebuggableException&) {
        throw InvalidMastheadError();
    }
    // Only a masthead that passed every test, its URLs included, counts
    // as authorized.
    m_loadState = cLoaded;
}

void Masthead::ReadAndVerify(const FileLocation& file, GuardReceiverBase& guard) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker headerMaker(guard);
    MastheadSignaturePolicy policy;
    SignatureSet signatures;
    MastheadPartLocator locator;
    // The locator writes straight into m_parts during the read, so the ranges can change even when
    // a later step of the load throws.
    ReadMasthead(file, headerMaker(headers, cReferenceVersion), locator(m_parts), signatures,
                 policy(headers, cAcceptedTypes));

    MastheadType type = cUnknownMastheadType;
    if (!GetMastheadType(signatures, type)) throw InvalidMastheadError();
    if (signatures.AuthorizedCount() == 0) throw NoAuthorizedSignature();

    STACK_OF(X509)* chain = signatures.AuthorizedChain(signatures.AuthorizedCount() - 1);
    X509* owner = OwnerCertificate(chain);
    Set(headers, headerMaker.TestRelevance(), type, ::SerialNumber(RegistrarCertificate(chain)),
        Decoded(FirstCommonName(owner)));
    if (owner) {
        if (const ASN1_TIME* notBefore = X509_get0_notBefore(owner)) m_validFrom = CertificateTime(notBefore);
        if (const ASN1_TIME* notAfter = X509_get0_notAfter(owner)) m_validUntil = CertificateTime(notAfter);
    }
    // The Add methods append, so both lists are emptied first; otherwise a second Load would keep
    // the previous masthead's entries.
    m_retiredURLs.clear();
    for (const ConstData retired : ::RetiredURLs(owner)) AddCertRetiredURL(URL(retired));
    m_actionLockOmitSites.clear();
    const uint32_t omitCount = headers.GetOmitCount();
    for (uint32_t i = 0; i < omitCount; ++i) AddActionLockOmitSite(headers.GetOmit(i));
}

// Replaces the header values, site type, registrar serial number and owner name together. Validity
// dates, part ranges, retired URLs, omit sites and the load state are left alone; ReadAndVerify
// and Load look after those.
void Masthead::Set(const MastheadHeaderSet& headers, bool relevant, MastheadType type,
                   uint32_t registrarSerialNumber, const Stringy& ownerName) {
    m_organizationCommonName = Decoded(headers.organizationCommonName.Value());
    m_organization = Decoded(headers.organization.Value());
    m_from = Decoded(headers.from.Value());
    m_ownerName = ownerName;
    m_subject = Decoded(headers.subject.Value());
    m_webPage = Decoded(headers.webPage.Value());
    m_bbs = Decoded(headers.bbs.Value());
    m_location = URL(headers.location.Value());
    m_gatherURL = URL(headers.gatherURL.Value());
    m_siteName = Decoded(headers.siteName.Value());
    m_updatePeriod = headers.updatePeriod;
    m_codicil = Decoded(headers.codicil.Value());
    m_assertion = Decoded(headers.assertion.Value());
    m_absoluteDirectory = URL(headers.absoluteDirectory.Value());
    m_date = Decoded(headers.date.Value());
    m_versionComparison = headers.versionComparison;
    m_relevant = relevant;
    // The action-lock texts are kept as written, so a '%' sequence in them reaches the reader
    // undecoded.
    m_actionLockController = Raw(headers.actionLockController.Value());
    m_actionLockInitial = Raw(headers.actionLockInitial.Value());
    m_type = type;
    m_reportURL = URL(headers.reportURL.Value());
    m_mirrorGatherURL = URL(headers.mirrorGatherURL.Value());
    m_mirrorDownloadURL = URL(headers.mirrorDownloadURL.Value());
    m_registrationURL = URL(headers.registrationURL.Value());
    m_serialNumber = headers.serialNumber;
    m_registrarSerialNumber = registrarSerialNumber;
    m_fipsRequired = headers.requireFips != 0;
    // Lets a holder of this object notice that the values were set again, by comparing SetCount
    // with an earlier reading.
    ++m_setCount;
}

void Masthead::TestURLs(const FileLocation& location, const URL& gatherURL, const URL& siteLocation) {
    const URL base = MakeFileURL(location);
    // The location URL is tested just when there is no gather URL; a gather URL that is present
    // but local is refused even if the location URL would pass.
    const URL& tested = gatherURL.IsEmpty() ? siteLocation : gatherURL;
    if (tested.IsEmpty()) throw InvalidMastheadError();
    // Resolving works on a copy, so the stored URLs keep the form they had in the masthead. A
    // relative path such as "a/b" takes on the file base and is therefore refused as local.
    URL resolved = tested;
    resolved += base;
    // A masthead whose URL leads into the local file system would make the
    // agent gather from files on this computer.
    if (IsLocalFile(resolved)) throw InvalidMastheadError();
}

std::string Masthead::ReadPart(const FileLocation& file, const MastheadPartRange& range) {
    std::string bytes;
    // An absent part returns before the file is touched, so it yields an empty string even if the
    // file is gone.
    if (range.IsAbsent()) return bytes;
    StringReceiver receiver(bytes);
    ReadFile(file, receiver, range.first, range.end);
    return bytes;
}

// The file must be the one the last Load read, because m_parts holds positions within that file.
// Clearing the set first keeps a caller from seeing operators of an earlier masthead when the part
// is absent.
bool Masthead::OperatorSet(const FileLocation& file, MastheadOperatorSet& set) const {
    set.Clear();
    if (m_parts.operatorList.IsAbsent()) return false;
    const std::string text = ReadPart(file, m_parts.operatorList);
    return set.LoadMastheadOperatorSet(text.data(), static_cast<uint32_t>(text.size()), true);
}
