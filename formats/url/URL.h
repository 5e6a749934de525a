// URL: an owned URL text (fragment included) in a heap block of its own
// (a std::unique_ptr), none for the empty URL. Copies are deep; one thread at a time per object. Parses,
// resolution (+), relative references (-) and comparison go through URLInfo;
// see formats/URLInfo.h for the rules and the InvalidURLInfoUse family they throw.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"

class URLBuilder;

class URL {
public:
    URL() = default;
    // Copies the text; an empty text gives the empty URL. Throws std::bad_alloc.
    explicit URL(ConstData text);
    URL(const URL& other);
    // The moved-from URL is empty.
    URL(URL&& other) noexcept;
    URL& operator=(const URL& other);
    URL& operator=(URL&& other) noexcept;
    // Replaces the text: an empty text frees the block, a text no longer than
    // the current one reuses it (a text inside the block itself is fine).
    URL& operator=(ConstData text);
    ~URL() = default;

    // The whole text, fragment included, without a NUL; empty for the empty URL.
    ConstData TextWithFragment() const { return ConstData(m_text.get(), m_length); }
    bool IsEmpty() const { return m_length == 0; }

    // A URL without a scheme becomes itself resolved against base; one with a
    // scheme is left as it is. Throws what URL + URL throws.
    URL& operator+=(const URL& base);
    // Becomes the reference that leads from base to this URL. Throws what
    // URL - URL throws.
    URL& operator-=(const URL& base);

private:
    friend class URLBuilder;
    // Takes over a heap block that holds at least length bytes.
    URL(std::unique_ptr<byte[]> block, uint32_t length) : m_text(std::move(block)), m_length(length) {}

    std::unique_ptr<byte[]> m_text;
    uint32_t m_length = 0;
};

// The reference resolved against base: a reference with a scheme unchanged,
// otherwise URLInfo(reference) + URLInfo(base).
URL operator+(const URL& reference, const URL& base);
// The reference that leads from base to target: URLInfo(target) - URLInfo(base).
URL operator-(const URL& target, const URL& base);
// Byte-equal texts, else the component-wise comparison of their parses. Never throws.
bool operator==(const URL& a, const URL& b);
inline bool operator!=(const URL& a, const URL& b) { return !(a == b); }

// A "file" URL (scheme compared ignoring case) with an empty authority, such
// as 'file:///x' or 'file:////var/x'; false for the empty URL.
bool IsLocalFile(const URL& url);
// 'file://', an empty authority, then every '/'-separated piece of the full
// path name as an encoded path component: /var/x gives 'file:////var/x'.
URL MakeFileURL(const FileLocation& location);
// The path of the URL's components, each name decoded, joined by '/':
// 'file:////var/x' gives /var/x, 'file:///var/x' the relative var/x. Throws
// NoPathError for a URL without a path.
FileLocation ResolveFileURL(const URL& url);

// base with one file name, or one directory name (ending in '/'), put in place
// of its last component; a ':' in the name is escaped. Throws what + throws.
URL AddFileName(const URL& base, ConstData name);
URL AddDirectoryName(const URL& base, ConstData name);
