// STDFileItem: one entry of a site file list: the file's kind ("FILE" or
// "NONCLIENTFILE"), its name inside the site, its address on the site, its
// listed modification time, size and SHA-1, the site versions at which it
// was created and last changed (128 parts each), and the name under which a
// relay that stores files by content serves it. A value: copies are deep.
// One thread at a time per object.
#pragma once

#include <cstdint>

#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "formats/url/URL.h"

class STDFileItem {
public:
    using Versions = ManyVersionOfSize<ManyVersion::fixedSize>;

    // An entry of a list. The versions are copied into the 128-part fields
    // (parts beyond 128 dropped, the rest 0); the name is reduced to its last
    // component (ConditionNameComponent).
    STDFileItem(const Stringy& kind, const URL& url, const Stringy& name, Instant modified, uint32_t size,
                const OpenSSLHashValue& sha1, ConstManyVersionRef creationVersions,
                ConstManyVersionRef modificationVersions, const Stringy& haURLName);
    // A local file: kind "FILE", the "file" URL of the location, no SHA-1
    // and no HA URL name.
    STDFileItem(const FileLocation& location, const Stringy& name, Instant modified, uint32_t size,
                ConstManyVersionRef creationVersions, ConstManyVersionRef modificationVersions);

    STDFileItem(const STDFileItem&) = default;
    STDFileItem(STDFileItem&&) noexcept = default;
    // Not assignable: an entry changes only through the setters below, which
    // leave what the list's look-ups are indexed by (name, URL) alone.
    STDFileItem& operator=(const STDFileItem&) = delete;
    STDFileItem& operator=(STDFileItem&&) = delete;

    // "FILE" and "NONCLIENTFILE", compared byte for byte.
    static const char* ClientFileType() { return "FILE"; }
    static const char* NonClientFileType() { return "NONCLIENTFILE"; }
    // The text after the last '/' (only '/' separates); the whole text
    // without one; empty for a text ending in '/'.
    static Stringy ConditionNameComponent(const Stringy& name);

    const Stringy& Kind() const { return m_kind; }
    const Stringy& Name() const { return m_name; }
    const URL& PreHAURL() const { return m_url; }
    Instant UnroundedModificationTime() const { return m_modified; }
    // Rounded to the precision of file-system times, for comparison with them.
    Instant RoundedModificationTime() const;
    uint32_t Size() const { return m_size; }
    const OpenSSLHashValue& SHA1() const { return m_sha1; }
    ConstManyVersionRef CreationVersions() const { return m_creationVersions; }
    ConstManyVersionRef ModificationVersions() const { return m_modificationVersions; }
    const Stringy& HAURLName() const { return m_haURLName; }

    void SetModificationTime(Instant modified) { m_modified = modified; }
    void SetSize(uint32_t size) { m_size = size; }
    void SetSHA1(const OpenSSLHashValue& sha1) { m_sha1 = sha1; }

private:
    static void CopyVersions(Versions& target, ConstManyVersionRef source);

    Stringy m_kind;
    Stringy m_name;
    Instant m_modified;
    URL m_url;
    uint32_t m_size;
    OpenSSLHashValue m_sha1;
    Versions m_creationVersions;
    Versions m_modificationVersions;
    Stringy m_haURLName;
};

// Equal when the unrounded modification times, the sizes and the names are
// equal and the SHA-1 values are equal (never when either is empty); kind,
// URL, versions and HA URL name take no part.
bool operator==(const STDFileItem& a, const STDFileItem& b);
inline bool operator!=(const STDFileItem& a, const STDFileItem& b) { return !(a == b); }
