#include "formats/url/URLInfo.h"

#include <string>
#include <vector>

#include "formats/url/URLBuilder.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/lifetime/ProcessWide.h"

namespace {

// The bytes a scheme may hold after its first letter.
const ByteSet& SchemeCharacters() {
    static ProcessWide<const ByteSet> set{ByteSet(Ascii::Alphanumeric()).Add(ConstData("+-."))};
    return *set;
}

}  // namespace

URLInfo::URLInfo(ConstData text) : m_begin(text.Start()), m_end(text.End()) { Scan(); }

URLInfo::URLInfo(const URL& url) : URLInfo(url.TextWithFragment()) {}

void URLInfo::Scan() {
    // True while every byte so far can belong to a scheme. A ':' after
    // anything else ('./a:b', 'a/b:c') is part of a relative path: reading
    // it as a scheme colon would make such a reference absolute.
    bool schemeForm = true;
    for (const byte* p = m_begin; p != m_end; ++p) {
        const byte c = *p;
        if (c == '#') {
            m_fragment = p;
            return;
        }
        if (c == '/' && !m_query) {
            if (p == m_begin || (m_schemeColon && p == m_schemeColon + 1)) {
                m_pathStart = p;
            } else if (!m_authority && m_pathStart && p - 1 == m_pathStart) {
                m_authority = m_pathStart;
                m_pathStart = nullptr;
            } else if (m_authority && !m_pathStart) {
                m_pathStart = p;
            }
        } else if (c == ':' && !m_pathStart && !m_query) {
            if (m_authority) {
                if (!m_portColon) m_portColon = p;
            } else if (!m_schemeColon && schemeForm && p != m_begin) {
                m_schemeColon = p;
            }
        } else if (c == '@' && m_authority && !m_pathStart && !m_query) {
            // The last '@' ends the user information; a ':' inside it is no port.
            m_userInfoEnd = p;
            m_portColon = nullptr;
        } else if (c == '?' && !m_query && !IsOpaque()) {
            m_query = p;
        }
        if (p == m_begin ? !Ascii::Alphabetic().Contains(c) : !SchemeCharacters().Contains(c)) schemeForm = false;
    }
}

const byte* URLInfo::EndOfPath() const {
    if (m_query) return m_query;
    if (m_fragment) return m_fragment;
    return m_end;
}

const byte* URLInfo::EndOfAuthority() const {
    if (!m_authority) throw NoAuthorityError();
    return m_pathStart ? m_pathStart : EndOfPath();
}

bool URLInfo::HasPort() const { return m_portColon && m_portColon + 1 < EndOfAuthority(); }

ConstData URLInfo::Scheme() const {
    if (!m_schemeColon) throw NoSchemeError();
    return ConstData(m_begin, m_schemeColon);
}

URLEncodedData URLInfo::SchemeSpecificPart() const {
    if (!m_schemeColon) throw NoSchemeError();
    return URLEncodedData(m_schemeColon + 1, m_fragment ? m_fragment : m_end);
}

URLEncodedData URLInfo::Authority() const {
    const byte* end = EndOfAuthority();  // throws first when there is no authority
    return URLEncodedData(m_authority + 2, end);
}

URLEncodedData URLInfo::UserInfo() const {
    if (!m_userInfoEnd) throw NoUserInfoError();
    if (!m_authority) throw NoAuthorityError();
    return URLEncodedData(m_authority + 2, m_userInfoEnd);
}

ConstData URLInfo::Host() const {
    if (!m_authority) throw NoHostError();
    const byte* begin = m_userInfoEnd ? m_userInfoEnd + 1 : m_authority + 2;
    return ConstData(begin, m_portColon ? m_portColon : EndOfAuthority());
}

uint32_t URLInfo::Port() const {
    if (!HasPort()) throw NoPortError();
    const ConstData digits(m_portColon + 1, EndOfAuthority());
    // "http://host:/" names the scheme's default port, reported as 0.
    if (digits.IsEmpty()) return 0;
    const std::optional<uint32_t> port = ReadStrictDecimal32(digits);
    if (!port) throw InvalidPortNumber();
    return *port;
}

URLPath URLInfo::Path() const {
    if (!HasPath()) throw NoPathError();
    return URLPath(ConstData(m_pathStart ? m_pathStart : m_begin, EndOfPath()));
}

URLEncodedData URLInfo::Query() const {
    if (!m_query) throw NoQueryError();
    return URLEncodedData(m_query + 1, m_fragment ? m_fragment : m_end);
}

URLEncodedData URLInfo::Fragment() const {
    if (!m_fragment) throw NoFragmentError();
    return URLEncodedData(m_fragment + 1, m_end);
}

ConstData URLInfo::TextWithoutFragment() const { return ConstData(m_begin, m_fragment ? m_fragment : m_end); }

bool operator==(const URLInfo& a, const URLInfo& b) {
    if (a.HasScheme() != b.HasScheme()) return false;
    if (a.HasScheme() && a.Scheme() != b.Scheme()) return false;
    if (a.IsOpaque() != b.IsOpaque()) return false;
    if (a.IsOpaque()) return a.SchemeSpecificPart() == b.SchemeSpecificPart();
    if (a.HasAuthority() != b.HasAuthority()) return false;
    if (a.HasAuthority() && a.Authority() != b.Authority()) return false;
    if (a.HasPath() != b.HasPath()) return false;
    if (a.HasPath() && a.Path() != b.Path()) return false;
    if (a.HasQuery() != b.HasQuery()) return false;
    if (a.HasQuery() && a.Query() != b.Query()) return false;
    if (a.HasFragment() != b.HasFragment()) return false;
    return !a.HasFragment() || a.Fragment() == b.Fragment();
}

namespace {

bool IsLastComponent(const URLPathLoop& loop, const URLPath& path) {
    return loop->End() == path.RelativePart().End();
}

// The reference's relative path put in place of the base path's last
// component, with "." and "<segment>/.." removed. A "." or ".." at the end
// leaves the path ending in '/' ("g/." is "g/"), and a ".." above the root
// is dropped.
void MergePaths(URLBuilder& builder, const URLPath& reference, const URLPath& base) {
    std::vector<URLPathComponent> components;
    const URLPathLoop baseLast(base, URLPathLoop::AtEnd);
    for (URLPathLoop loop(base, URLPathLoop::AtStart); !loop.IsFinished() && loop != baseLast; ++loop)
        components.push_back(*loop);

    // A reference without components ('?y') keeps the base's directory.
    bool endsInDirectory = true;
    for (URLPathLoop loop(reference, URLPathLoop::AtStart); !loop.IsFinished(); ++loop) {
        endsInDirectory = IsLastComponent(loop, reference);
        if (*loop == URLPathComponent::dot) continue;
        if (*loop == URLPathComponent::dotDot) {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(*loop);
        endsInDirectory = false;
    }
    if (endsInDirectory) components.push_back(URLPathComponent());

    builder.MakePathAbsolute();
    for (const URLPathComponent& component : components) builder.AddPathComponent(component);
}

// The target's path as an absolute path. One that begins with "//" would read
// as an authority, so it follows the target's authority ("//h//x").
void WriteAbsolutePath(URLBuilder& builder, const URLInfo& target) {
    const URLPath path = target.Path();
    if (path.RelativePart().StartsWith("/") && target.HasAuthority()) builder.AddAuthority(target.Authority());
    builder.MakePathAbsolute();
    builder.AddPath(path);
}

// The path from base to target when both differ: relative ("../../b/c") when
// the two share their first component, else the target's absolute path.
void WritePathFromBase(URLBuilder& builder, const URLInfo& targetInfo, const URLPath& base) {
    const URLPath target = targetInfo.Path();
    URLPathLoop targetLoop(target, URLPathLoop::AtStart);
    URLPathLoop baseLoop(base, URLPathLoop::AtStart);
    const URLPathLoop baseLast(base, URLPathLoop::AtEnd);
    if (targetLoop.IsFinished() || baseLoop == baseLast || *targetLoop != *baseLoop) {
        WriteAbsolutePath(builder, targetInfo);
        return;
    }
    while (!targetLoop.IsFinished() && baseLoop != baseLast && *targetLoop == *baseLoop) {
        ++targetLoop;
        ++baseLoop;
    }
    uint32_t ups = 0;
    for (URLPathLoop loop = baseLoop; loop != baseLast; ++loop) ++ups;
    // Nothing relative resolves back to a target that ends inside the shared
    // components ('/a/b' from '/a/b/c': the empty reference is the base
    // itself), nor to one whose next component is empty with no ".." before
    // it ("" then "x" would read as the absolute "/x").
    if (targetLoop.IsFinished() || (ups == 0 && targetLoop->IsEmpty())) {
        WriteAbsolutePath(builder, targetInfo);
        return;
    }
    for (uint32_t i = 0; i < ups; ++i) builder.AddPathComponent(URLPathComponent::dotDot);
    for (; !targetLoop.IsFinished(); ++targetLoop) builder.AddPathComponent(*targetLoop);
}

// A reference with an empty path resolves to the base's path only when it
// is empty or a fragment alone ('?q' takes the base's directory instead), then
// takes the base's query, and when it is empty, the base's fragment too.
bool EmptyPathResolvesBack(const URLInfo& target, const URLInfo& base, bool writeQuery) {
    if (writeQuery) return false;
    if (!target.HasQuery() && base.HasQuery()) return false;
    return target.HasFragment() || !base.HasFragment();
}

enum class PathForm { relativeWherePossible, absolute };

// The reference from base to target in the form asked for; both have the
// same scheme and the base's authority is the target's, if any.
URL Reference(const URLInfo& target, const URLInfo& base, PathForm form) {
    const bool textsDiffer = target.TextWithoutFragment() != base.TextWithoutFragment();
    const bool writeQuery = target.HasQuery() && textsDiffer;
    const bool writeFragment = target.HasFragment() && target.TextWithFragment() != base.TextWithFragment();

    URLBuilder builder;
    if (target.HasAuthority() && (!base.HasAuthority() || target.Authority() != base.Authority())) {
        builder.AddAuthority(target.Authority());
        builder.AddPath(target.Path());
    } else if (target.Path() != base.Path()) {
        if (form == PathForm::absolute)
            WriteAbsolutePath(builder, target);
        else
            WritePathFromBase(builder, target, base.Path());
    } else if (!EmptyPathResolvesBack(target, base, writeQuery)) {
        WriteAbsolutePath(builder, target);
    }
    // A reference with a path never takes the base's query.
    if (target.HasQuery() && (writeQuery || !builder.Text().IsEmpty())) builder.AddQuery(target.Query());
    if (writeFragment) builder.AddFragment(target.Fragment());
    return builder.ReleaseResult();
}

bool ResolvesBack(const URL& reference, const URLInfo& base, const URLInfo& target) {
    return URLInfo(reference) + base == URL(target.TextWithFragment());
}

}  // namespace

URL operator+(const URLInfo& reference, const URLInfo& base) {
    if (reference.HasScheme()) return URL(reference.TextWithFragment());
    if (!base.HasScheme()) throw NeedAbsolute();
    if (base.IsOpaque()) throw OpaqueError();

    URLBuilder builder;
    builder.AddScheme(base.Scheme());
    if (reference.HasAuthority())
        builder.AddAuthority(reference.Authority());
    else if (base.HasAuthority())
        builder.AddAuthority(base.Authority());

    const bool emptyReference = reference.TextWithoutFragment().IsEmpty();
    if (reference.HasPath()) {
        const URLPath path = reference.Path();
        if (path.IsAbsolute())
            builder.AddPath(path);
        else if (emptyReference)
            builder.AddPath(base.Path());
        else
            MergePaths(builder, path, base.Path());
    }

    if (reference.HasQuery())
        builder.AddQuery(reference.Query());
    else if (emptyReference && base.HasQuery())
        builder.AddQuery(base.Query());

    if (reference.HasFragment())
        builder.AddFragment(reference.Fragment());
    else if (reference.TextWithFragment().IsEmpty() && base.HasFragment())
        builder.AddFragment(base.Fragment());
    return builder.ReleaseResult();
}

URL operator-(const URLInfo& target, const URLInfo& base) {
    if (!target.HasScheme() || !base.HasScheme()) throw NeedAbsolute();
    if (target.IsOpaque() || base.IsOpaque()) throw OpaqueError();
    if (target.Scheme() != base.Scheme()) return URL(target.TextWithFragment());
    // No reference can take the base's authority away.
    if (!target.HasAuthority() && base.HasAuthority()) return URL(target.TextWithFragment());

    // The relative form is checked by resolving it: the escaping of its first
    // segment can change a parameter ("x;a:b" would become "x;a%3ab"), and
    // the resolution takes away the target's "." and ".." segments.
    URL reference = Reference(target, base, PathForm::relativeWherePossible);
    if (ResolvesBack(reference, base, target)) return reference;
    reference = Reference(target, base, PathForm::absolute);
    if (ResolvesBack(reference, base, target)) return reference;
    return URL(target.TextWithFragment());
}

bool IsLocalFile(const URLInfo& url) {
    return url.HasScheme() && url.HasAuthority() && Ascii::EqualIgnoringCase(url.Scheme(), "file") &&
           url.Authority().IsEmpty();
}

FileLocation ResolveFileURL(const URLInfo& url) {
    std::string path;
    for (URLPathLoop loop(url.Path(), URLPathLoop::AtStart); !loop.IsFinished(); ++loop) {
        const Stringy name = URLToStringy(loop->Name());
        path.append(name.CString(), name.GetLength());
        path += '/';
    }
    return FileLocation(path.c_str());
}

URL AddFileName(const URLInfo& base, ConstData name) {
    return URLInfo(MakeRelativeURLFromFileName(name)) + base;
}

URL AddDirectoryName(const URLInfo& base, ConstData name) {
    return URLInfo(MakeRelativeURLFromDirectoryName(name)) + base;
}
