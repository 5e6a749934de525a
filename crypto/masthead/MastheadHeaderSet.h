// MastheadHeaderSet: the raw values of one masthead's header fields, as
// MastheadHeaderSetMaker collected them while the masthead streamed. Texts
// sit in fixed-capacity buffers inside the set (a longer value keeps its
// first bytes, the rest is dropped); numbers are unsigned 32-bit. A plain
// value owned by its reader; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"

// How "x-kestle-site-masthead-version" compares with the reader's
// reference version.
enum class VersionComparison : uint32_t {
    cNone = 0,    // no usable version field
    cLower = 1,   // the masthead's version is lower than the reference
    cEqual = 2,
    cHigher = 3,
};

// A text value of at most Capacity bytes, filled through Buffer().
template <uint32_t Capacity>
class MastheadText {
public:
    static constexpr uint32_t cCapacity = Capacity;

    MastheadText() : m_buffer(Data(m_bytes, Capacity)) {}
    MastheadText(const MastheadText& other) : m_buffer(Data(m_bytes, Capacity)) { *this = other; }
    MastheadText& operator=(const MastheadText& other) {
        m_buffer.Rewind();
        m_buffer << other.Value();
        return *this;
    }

    ConstData Value() const { return m_buffer.Used(); }
    bool IsEmpty() const { return m_buffer.UsedLength() == 0; }
    void Clear() { m_buffer.Rewind(); }
    // The buffer a BufferFiller writes into; its used part is the value.
    Buffer& Target() { return m_buffer; }

private:
    byte m_bytes[Capacity] = {};
    Buffer m_buffer;
};

class MastheadHeaderSet {
public:
    static constexpr uint32_t cTextCapacity = 256;
    static constexpr uint32_t cLongTextCapacity = 512;   // assertion, codicil
    static constexpr uint32_t cLockTextCapacity = 32;    // the action-lock texts
    // One day: the update period of a masthead without a usable period word.
    static constexpr TimeInterval cDefaultUpdatePeriod = TimeInterval::Seconds(86400);

    using Text = MastheadText<cTextCapacity>;
    using LongText = MastheadText<cLongTextCapacity>;
    using LockText = MastheadText<cLockTextCapacity>;

    MastheadHeaderSet() = default;

    // Every text and list empty, the period one day, numbers and the version
    // comparison 0; the reference version is kept.
    void Clear();

    // The number of "x-ziv-action-lock-omit-site" values, after moving a
    // pending current value into the list.
    uint32_t GetOmitCount();
    // The entry at index (below GetOmitCount()).
    Stringy GetOmit(uint32_t index);
    // Moves a non-empty current omit-site value into the list and empties it.
    void FlushOmit();

    // The set's fields, in the order the masthead format lists them.
    uint32_t referenceVersion = 2;
    Text organizationCommonName;   // "x-organization-common-name"
    Text organization;             // "organization"
    Text from;                     // "from"
    Text subject;                  // "subject"
    Text webPage;                  // "x-web-page"
    Text bbs;                      // "x-kestle-site-bbs"
    Text location;                 // "x-kestle-site-location"
    Text gatherURL;                // "x-kestle-site-gather-url"
    Text siteName;                 // "x-kestle-site-name"
    TimeInterval updatePeriod = cDefaultUpdatePeriod;  // "x-kestle-site-update-frequency"
    Text absoluteDirectory;        // "x-site-location-absolute-directory"
    Text date;                     // "date"
    LongText assertion;            // "x-kestle-site-assertion"
    LongText codicil;              // "x-kestle-site-codicil"
    Text reportURL;                // "x-kestle-site-report-url"
    Text mirrorGatherURL;          // "x-ziv-mirror-gather-url"
    Text mirrorDownloadURL;        // "x-ziv-mirror-download-url"
    Text registrationURL;          // "x-kestle-site-registration-url"
    std::string relevanceText;     // the last "x-relevant-when"
    LockText actionLockController; // "x-ziv-action-lock-controller"
    LockText actionLockInitial;    // "x-ziv-action-lock-initial"
    Text currentOmit;              // the "x-ziv-action-lock-omit-site" being read
    std::vector<Stringy> omitSites;
    uint32_t serialNumber = 0;     // "x-kestle-site-serial-number"
    VersionComparison versionComparison = VersionComparison::cNone;  // "x-kestle-site-masthead-version"
    uint32_t uniqueSiteID = 0;     // "x-kestle-site-unique-site-id"
    uint32_t requireFips = 0;      // "x-ziv-require-fips-cryptography"; non-zero: required

    // What the chain rules and the FIPS set-up read.
    ConstData GatherURL() const { return gatherURL.Value(); }
    ConstData SiteName() const { return siteName.Value(); }
    ConstData Organization() const { return organization.Value(); }
    uint32_t RequireFips() const { return requireFips; }
};
