#include "formats/url/URL.h"

#include <cstring>
#include <memory>
#include <utility>
#include <string>

#include "formats/url/URLBuilder.h"
#include "formats/url/URLInfo.h"

URL::URL(ConstData text) { *this = text; }

URL::URL(const URL& other) { *this = other.TextWithFragment(); }

URL::URL(URL&& other) noexcept : m_text(std::move(other.m_text)), m_length(other.m_length) { other.m_length = 0; }

URL& URL::operator=(const URL& other) {
    if (this != &other) *this = other.TextWithFragment();
    return *this;
}

URL& URL::operator=(URL&& other) noexcept {
    if (this == &other) return *this;
    m_text = std::move(other.m_text);
    m_length = other.m_length;
    other.m_length = 0;
    return *this;
}

URL& URL::operator=(ConstData text) {
    if (text.IsEmpty()) {
        m_text.reset();
        m_length = 0;
        return *this;
    }
    if (m_text && text.Length() <= m_length) {
        // memmove: the new text may lie inside the block.
        std::memmove(m_text.get(), text.Start(), text.Length());
        m_length = text.Length();
        return *this;
    }
    std::unique_ptr<byte[]> block = std::make_unique_for_overwrite<byte[]>(text.Length());
    std::memcpy(block.get(), text.Start(), text.Length());
    m_text = std::move(block);
    m_length = text.Length();
    return *this;
}

URL& URL::operator+=(const URL& base) {
    if (URLInfo(*this).HasScheme()) return *this;
    return *this = *this + base;
}

URL& URL::operator-=(const URL& base) { return *this = *this - base; }

URL operator+(const URL& reference, const URL& base) {
    const URLInfo info(reference);
    if (info.HasScheme()) return reference;
    return info + URLInfo(base);
}

URL operator-(const URL& target, const URL& base) { return URLInfo(target) - URLInfo(base); }

bool operator==(const URL& a, const URL& b) {
    if (a.TextWithFragment() == b.TextWithFragment()) return true;
    return URLInfo(a) == URLInfo(b);
}

bool IsLocalFile(const URL& url) { return !url.IsEmpty() && IsLocalFile(URLInfo(url)); }

URL MakeFileURL(const FileLocation& location) {
    URLBuilder builder;
    builder.AddScheme("file");
    builder.AddAuthority(ConstData());
    // Every piece, the empty one before a leading '/' included: /var/x gives
    // "file:////var/x", the form the file URLs of site lists have.
    const ConstData path(location.FullPathName());
    const byte* piece = path.Start();
    for (;;) {
        const byte* end = piece;
        while (end != path.End() && *end != '/') ++end;
        builder.AddPathComponentName(ConstData(piece, end));
        if (end == path.End()) break;
        piece = end + 1;
    }
    return builder.ReleaseResult();
}

FileLocation ResolveFileURL(const URL& url) { return ResolveFileURL(URLInfo(url)); }

URL AddFileName(const URL& base, ConstData name) { return MakeRelativeURLFromFileName(name) + base; }

URL AddDirectoryName(const URL& base, ConstData name) { return MakeRelativeURLFromDirectoryName(name) + base; }
