#include "crypto/masthead/MastheadHeaderSetMaker.h"

#include <algorithm>
#include <array>

namespace {

enum class Field {
    cFrom,
    cGatherURL,
    cLocation,
    cOrganizationCommonName,
    cOrganization,
    cSiteName,
    cSubject,
    cWebPage,
    cBBS,
    cUpdateFrequency,
    cAbsoluteDirectory,
    cDate,
    cAssertion,
    cCodicil,
    cMastheadVersion,
    cRelevantWhen,
    cRegistrationURL,
    cReportURL,
    cMirrorGatherURL,
    cMirrorDownloadURL,
    cActionLockController,
    cActionLockInitial,
    cActionLockOmitSite,
    cSerialNumber,
    cUniqueSiteID,
    cRequireFips,
};

struct FieldName {
    const char* name;
    Field field;
};

// Sorted by name (byte order), searched by bisection.
constexpr std::array<FieldName, 26> cFields = {{
    {"date", Field::cDate},
    {"from", Field::cFrom},
    {"organization", Field::cOrganization},
    {"subject", Field::cSubject},
    {"x-kestle-site-assertion", Field::cAssertion},
    {"x-kestle-site-bbs", Field::cBBS},
    {"x-kestle-site-codicil", Field::cCodicil},
    {"x-kestle-site-gather-url", Field::cGatherURL},
    {"x-kestle-site-location", Field::cLocation},
    {"x-kestle-site-masthead-version", Field::cMastheadVersion},
    {"x-kestle-site-name", Field::cSiteName},
    {"x-kestle-site-registration-url", Field::cRegistrationURL},
    {"x-kestle-site-report-url", Field::cReportURL},
    {"x-kestle-site-serial-number", Field::cSerialNumber},
    {"x-kestle-site-unique-site-id", Field::cUniqueSiteID},
    {"x-kestle-site-update-frequency", Field::cUpdateFrequency},
    {"x-organization-common-name", Field::cOrganizationCommonName},
    {"x-relevant-when", Field::cRelevantWhen},
    {"x-site-location-absolute-directory", Field::cAbsoluteDirectory},
    {"x-web-page", Field::cWebPage},
    {"x-ziv-action-lock-controller", Field::cActionLockController},
    {"x-ziv-action-lock-initial", Field::cActionLockInitial},
    {"x-ziv-action-lock-omit-site", Field::cActionLockOmitSite},
    {"x-ziv-mirror-download-url", Field::cMirrorDownloadURL},
    {"x-ziv-mirror-gather-url", Field::cMirrorGatherURL},
    {"x-ziv-require-fips-cryptography", Field::cRequireFips},
}};

const FieldName* FindField(ConstData name) {
    const auto found = std::lower_bound(cFields.begin(), cFields.end(), name,
                                        [](const FieldName& entry, ConstData key) { return ConstData(entry.name) < key; });
    if (found == cFields.end() || ConstData(found->name) != name) return nullptr;
    return &*found;
}

}  // namespace

MastheadHeaderReceiver& MastheadHeaderSetMaker::operator()(MastheadHeaderSet& set, unsigned long referenceVersion) {
    m_set = &set;
    set.referenceVersion = static_cast<uint32_t>(referenceVersion);
    return *this;
}

void MastheadHeaderSetMaker::Reset() {
    m_guard->Reset();
    if (m_set) m_set->Clear();
}

DataReceiver& MastheadHeaderSetMaker::StartField(unsigned long, ConstData name) {
    if (!m_set) return DataReceiver::ignore;
    const FieldName* entry = FindField(name);
    if (!entry) return DataReceiver::ignore;
    MastheadHeaderSet& set = *m_set;
    switch (entry->field) {
        case Field::cFrom: return m_filler(set.from.Target());
        case Field::cGatherURL: return m_filler(set.gatherURL.Target());
        case Field::cLocation: return m_filler(set.location.Target());
        case Field::cOrganizationCommonName: return m_filler(set.organizationCommonName.Target());
        case Field::cOrganization: return m_filler(set.organization.Target());
        case Field::cSiteName: return m_filler(set.siteName.Target());
        case Field::cSubject: return m_filler(set.subject.Target());
        case Field::cWebPage: return m_filler(set.webPage.Target());
        case Field::cBBS: return m_filler(set.bbs.Target());
        case Field::cAbsoluteDirectory: return m_filler(set.absoluteDirectory.Target());
        case Field::cDate: return m_filler(set.date.Target());
        case Field::cAssertion: return m_filler(set.assertion.Target());
        case Field::cCodicil: return m_filler(set.codicil.Target());
        case Field::cRegistrationURL: return m_filler(set.registrationURL.Target());
        case Field::cReportURL: return m_filler(set.reportURL.Target());
        case Field::cMirrorGatherURL: return m_filler(set.mirrorGatherURL.Target());
        case Field::cMirrorDownloadURL: return m_filler(set.mirrorDownloadURL.Target());
        case Field::cActionLockController: return m_filler(set.actionLockController.Target());
        case Field::cActionLockInitial: return m_filler(set.actionLockInitial.Target());
        case Field::cActionLockOmitSite:
            set.FlushOmit();
            return m_filler(set.currentOmit.Target());
        case Field::cUpdateFrequency: return m_period(set.updatePeriod);
        case Field::cMastheadVersion: return m_version(set.referenceVersion, set.versionComparison);
        case Field::cSerialNumber: return m_integer(set.serialNumber);
        case Field::cUniqueSiteID: return m_integer(set.uniqueSiteID);
        case Field::cRequireFips: return m_integer(set.requireFips);
        case Field::cRelevantWhen:
            return m_relevance(*m_guard, m_relevanceText(set.relevanceText));
    }
    return DataReceiver::ignore;
}

bool MastheadHeaderSetMaker::TestRelevance() {
    m_guard->Test();
    return m_guard->Relevant();
}
