// URLInfo: a parse of URL text that records where each component begins,
// without copying. The text (a URL's or any span) is not owned and must
// outlive the parse. Construction never fails; an accessor of a missing
// component throws its member of the InvalidURLInfoUse family. A plain value;
// any thread may read a parse of text nobody changes.
#pragma once

#include <cstdint>

#include "formats/url/URL.h"
#include "formats/url/URLEncodedData.h"
#include "formats/url/URLErrors.h"
#include "formats/url/URLPath.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"

class URLInfo {
public:
    // Parses the text. The scheme is what precedes the first ':' outside an
    // authority and before any '/', '?' or '#' when it has a scheme's form
    // (a letter, then letters, digits, '+', '-' or '.'); "//" at the start or
    // right after the scheme opens the authority; '?' begins the query except
    // in an opaque URL ('mailto:a?b'); '#' begins the fragment.
    explicit URLInfo(ConstData text);
    // Parses the whole text of the URL, which must outlive the parse.
    explicit URLInfo(const URL& url);

    bool HasScheme() const { return m_schemeColon != nullptr; }
    bool HasAuthority() const { return m_authority != nullptr; }
    bool HasUserInfo() const { return m_userInfoEnd != nullptr; }
    bool HasQuery() const { return m_query != nullptr; }
    bool HasFragment() const { return m_fragment != nullptr; }
    // A scheme and neither an authority nor an absolute path ('mailto:a').
    bool IsOpaque() const { return m_schemeColon && !m_authority && !m_pathStart; }
    // Neither a scheme nor an authority: the path starts at the text's begin.
    bool HasRelativePath() const { return !m_schemeColon && !m_authority; }
    bool HasPath() const { return m_pathStart || HasRelativePath(); }
    // A ':' in the authority with at least one byte after it before the path.
    bool HasPort() const;

    // Up to the scheme colon. Throws NoSchemeError.
    ConstData Scheme() const;
    // After the scheme colon up to the fragment. Throws NoSchemeError.
    URLEncodedData SchemeSpecificPart() const;
    // Between the "//" and the path, query, fragment or end, as written
    // (user information and port included). Throws NoAuthorityError.
    URLEncodedData Authority() const;
    // The authority up to its last '@'. Throws NoUserInfoError when there is
    // no '@' (a URL without an authority has none).
    URLEncodedData UserInfo() const;
    // The authority after the user information, up to the port colon. Throws NoHostError.
    ConstData Host() const;
    // The decimal port. Throws NoPortError unless HasPort(), InvalidPortNumber
    // for a byte that is not a digit or a value above 4294967295.
    uint32_t Port() const;
    // From the '/' that opens an absolute path (the text's begin for a
    // relative path) to the query, fragment or end. Throws NoPathError unless HasPath().
    URLPath Path() const;
    // After the '?' to the fragment or end. Throws NoQueryError.
    URLEncodedData Query() const;
    // After the '#' to the end. Throws NoFragmentError.
    URLEncodedData Fragment() const;
    // The text up to the '#', or all of it.
    ConstData TextWithoutFragment() const;
    ConstData TextWithFragment() const { return ConstData(m_begin, m_end); }
    // Where the authority ends: the path start, else the query, else the
    // fragment, else the end. Throws NoAuthorityError.
    const byte* EndOfAuthority() const;

private:
    void Scan();
    // The first of the query, the fragment and the end.
    const byte* EndOfPath() const;

    const byte* m_begin;
    const byte* m_end;
    const byte* m_schemeColon = nullptr;
    const byte* m_authority = nullptr;  // the first '/' of the "//"
    const byte* m_userInfoEnd = nullptr;
    const byte* m_portColon = nullptr;
    const byte* m_pathStart = nullptr;
    const byte* m_query = nullptr;
    const byte* m_fragment = nullptr;
};

// The reference resolved against the base (RFC 2396 rules): a reference with
// a scheme is returned as it is; otherwise the base's scheme, the reference's
// authority or else the base's, then the path, query and fragment. A relative
// path replaces the base's last component; "." and "<segment>/.." are
// removed and a ".." above the root is dropped. Throws NeedAbsolute for a
// base without a scheme, OpaqueError for an opaque base, NoPathError when the
// base's path is needed and it has none ('x' against 's://h').
URL operator+(const URLInfo& reference, const URLInfo& base);
// A reference that leads from base to target, so that it resolves back to
// the target: the target's whole text when the schemes differ (or the target
// lacks the base's authority), "//" and the authority when the authorities
// differ, else "../" steps and the rest of the target's path when both paths
// share their first component, the absolute path otherwise, nothing when the
// paths are equal; then the target's query and fragment where they differ.
// A relative form that would not resolve back (a first segment whose
// parameters the escaping of ':' would change, a "." or ".." segment the
// resolution would take away) gives way to the absolute path, and that, if
// it too would not, to the whole text. Throws NeedAbsolute when either has no scheme, OpaqueError when either is
// opaque, NoPathError when a path is needed and missing ('s://h' - 's://h/y').
URL operator-(const URLInfo& target, const URLInfo& base);
// Component-wise: schemes byte-equal (case counts), then for opaque URLs the
// decoded scheme-specific parts; otherwise authorities (decoded, host case
// counts), paths, queries and fragments, each present on both sides or on
// neither and equal after decoding. Never throws.
bool operator==(const URLInfo& a, const URLInfo& b);
inline bool operator!=(const URLInfo& a, const URLInfo& b) { return !(a == b); }

bool IsLocalFile(const URLInfo& url);
FileLocation ResolveFileURL(const URLInfo& url);
URL AddFileName(const URLInfo& base, ConstData name);
URL AddDirectoryName(const URLInfo& base, ConstData name);
