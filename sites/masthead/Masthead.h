// Masthead: the in-memory form of one site's verified masthead: its header
// values (texts percent-decoded except the action-lock texts), the kind of
// site its signer's registrar certifies, the owner certificate's name,
// validity and retired URLs, and where its parts lie in the file. Filled
// only by Load, then only read; it owns its values and keeps no reference
// to the file. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/trust/signatures/SignatureSet.h"
#include "formats/mime/GuardReceiverBase.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "formats/url/URL.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadPartSet.h"
#include "crypto/masthead/MastheadTypeSet.h"

// The kind of site of the first authorized chain whose registrar's first
// common name begins (byte for byte) with "VornixSite Registrar:" (1) or
// "ActionSite Registrar:" (2); false, type unchanged, when no chain does.
bool GetMastheadType(const PKCS7SignatureSet& signatures, MastheadType& type);

class MastheadOperatorSet;

class Masthead {
public:
    // The reference version mastheads are compared with.
    static constexpr unsigned long cReferenceVersion = 2;

    // Load states.
    static constexpr uint32_t cNotLoaded = 0;
    static constexpr uint32_t cLoaded = 2;              // loaded and verified
    static constexpr uint32_t cLoadedAndConfirmed = 3;  // also counts as authorized

    // Every text and URL empty, period 0, relevant, everything else 0 or empty.
    Masthead() = default;

    // Reads and verifies the masthead file under the masthead signature
    // policy (product-family and action sites, validity periods ignored)
    // and takes its values. Every caller gives the masthead file as both
    // location and file; the location's file URL is the base that relative
    // URLs are resolved against. The masthead counts as authorized only when
    // every step passed, the URL test included: the gather URL (or, when it
    // is empty, the location URL) must resolve to a URL that is not a local
    // file. Throws NoAuthorizedSignature (and its subclasses
    // NoVerifiedSignature, NotASignedMessage) as they are; every other
    // failure as InvalidMastheadError, std::bad_alloc excepted, which passes
    // on. A failed Load leaves what it had set.
    void Load(const FileLocation& location, const FileLocation& file, GuardReceiverBase& guard);

    // Stores every header value at once and counts the call.
    void Set(const MastheadHeaderSet& headers, bool relevant, MastheadType type, uint32_t registrarSerialNumber,
             const Stringy& ownerName);
    void AddActionLockOmitSite(const Stringy& site) { m_actionLockOmitSites.push_back(site); }
    // Load fills the retired URLs from the owner certificate's "RetiredURL:"
    // entries, in their order.
    void AddCertRetiredURL(const URL& url) { m_retiredURLs.push_back(url); }

    bool IsAuthorized() const { return m_loadState == cLoaded || m_loadState == cLoadedAndConfirmed; }
    void SetLoadState(uint32_t state) { m_loadState = state; }
    uint32_t LoadState() const { return m_loadState; }

    // The URL test of Load: throws InvalidMastheadError unless the gather
    // URL, or when it is empty the site location URL, resolved against the
    // file URL of location, is a URL that is not a local file.
    static void TestURLs(const FileLocation& location, const URL& gatherURL, const URL& siteLocation);

    // The bytes of one part range of the masthead file (empty for an absent
    // part). Throws the file layer's exceptions.
    static std::string ReadPart(const FileLocation& file, const MastheadPartRange& range);
    // Loads set from the "Operator-List" part of this masthead's file,
    // percent-decoded (MastheadOperatorSet::LoadMastheadOperatorSet): false
    // and set empty when the part is absent or does not begin with the
    // version line. Throws the file layer's exceptions.
    bool OperatorSet(const FileLocation& file, MastheadOperatorSet& set) const;

    const Stringy& OrganizationCommonName() const { return m_organizationCommonName; }
    const Stringy& Organization() const { return m_organization; }
    const Stringy& From() const { return m_from; }
    const Stringy& OwnerName() const { return m_ownerName; }
    const Stringy& Subject() const { return m_subject; }
    const Stringy& WebPage() const { return m_webPage; }
    const Stringy& BBS() const { return m_bbs; }
    const URL& Location() const { return m_location; }
    const URL& GatherURL() const { return m_gatherURL; }
    const Stringy& SiteName() const { return m_siteName; }
    TimeInterval UpdatePeriod() const { return m_updatePeriod; }
    const Stringy& Codicil() const { return m_codicil; }
    const Stringy& Assertion() const { return m_assertion; }
    const URL& AbsoluteDirectory() const { return m_absoluteDirectory; }
    const Stringy& Date() const { return m_date; }
    VersionComparison MastheadVersion() const { return m_versionComparison; }
    bool Relevant() const { return m_relevant; }
    const Stringy& ActionLockController() const { return m_actionLockController; }
    const Stringy& ActionLockInitial() const { return m_actionLockInitial; }
    MastheadType Type() const { return m_type; }
    Instant ValidFrom() const { return m_validFrom; }
    Instant ValidUntil() const { return m_validUntil; }
    const URL& ReportURL() const { return m_reportURL; }
    const URL& MirrorGatherURL() const { return m_mirrorGatherURL; }
    const URL& MirrorDownloadURL() const { return m_mirrorDownloadURL; }
    const URL& RegistrationURL() const { return m_registrationURL; }
    uint32_t SerialNumber() const { return m_serialNumber; }
    uint32_t RegistrarSerialNumber() const { return m_registrarSerialNumber; }
    const MastheadPartSet& Parts() const { return m_parts; }
    uint32_t SetCount() const { return m_setCount; }
    const std::vector<Stringy>& ActionLockOmitSites() const { return m_actionLockOmitSites; }
    // URLs the site was published under before its current one.
    const std::vector<URL>& RetiredURLs() const { return m_retiredURLs; }
    bool FipsRequired() const { return m_fipsRequired; }

private:
    void ReadAndVerify(const FileLocation& file, GuardReceiverBase& guard);

    Stringy m_organizationCommonName;
    Stringy m_organization;
    Stringy m_from;
    Stringy m_ownerName;
    Stringy m_subject;
    Stringy m_webPage;
    Stringy m_bbs;
    URL m_location;
    URL m_gatherURL;
    Stringy m_siteName;
    TimeInterval m_updatePeriod;
    Stringy m_codicil;
    Stringy m_assertion;
    URL m_absoluteDirectory;
    Stringy m_date;
    VersionComparison m_versionComparison = VersionComparison::cNone;
    bool m_relevant = true;
    Stringy m_actionLockController;
    Stringy m_actionLockInitial;
    MastheadType m_type = cUnknownMastheadType;
    Instant m_validFrom;
    Instant m_validUntil;
    URL m_reportURL;
    URL m_mirrorGatherURL;
    URL m_mirrorDownloadURL;
    URL m_registrationURL;
    uint32_t m_serialNumber = 0;
    uint32_t m_registrarSerialNumber = 0;
    MastheadPartSet m_parts;
    uint32_t m_setCount = 0;
    uint32_t m_loadState = cNotLoaded;
    std::vector<Stringy> m_actionLockOmitSites;
    std::vector<URL> m_retiredURLs;
    bool m_fipsRequired = false;
};
