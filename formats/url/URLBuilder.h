// URLBuilder: assembles URL text part by part in the order scheme, authority
// (or user information, host and port) or opaque part, path, query,
// fragment. Raw parts (ConstData) are percent-encoded with the character
// class their place allows; URLEncodedData parts are already encoded and
// copied. Ordinary URLs fit the 256 bytes inside the builder; a longer one
// moves to one heap block that ReleaseResult hands over without copying.
// The builder does not check the order of the parts. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/url/URL.h"
#include "formats/url/URLEncodedData.h"
#include "formats/url/URLPath.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// A URL text would pass 4 GiB, the most a URL can hold.
ZIV_EXCEPTION_CLASS(URLTooLong, DebuggableException);

class URLBuilder {
public:
    URLBuilder();
    ~URLBuilder() = default;
    URLBuilder(const URLBuilder&) = delete;
    URLBuilder& operator=(const URLBuilder&) = delete;

    // Frees a heap block and clears the text and every flag.
    void Reset();
    // The text written as a URL (the heap block itself when there is one),
    // then Reset. Throws std::bad_alloc.
    URL ReleaseResult();
    // The text written so far.
    ConstData Text() const { return ConstData(m_start, m_cursor); }

    // Every Add below throws std::bad_alloc (or URLTooLong) and nothing else.
    // s unchanged, then ':'.
    void AddScheme(ConstData scheme);
    // "//", the authority and '/': the path that follows needs no '/' of its own.
    void AddAuthority(ConstData authority);
    void AddAuthority(const URLEncodedData& authority);
    // "//", the user information and '@'.
    void AddUserInfo(ConstData userInfo);
    void AddUserInfo(const URLEncodedData& userInfo);
    // "//" unless user information was written, then the host unchanged.
    void AddHost(ConstData host);
    // ':' and the port in decimal ("0" for 0).
    void AddPort(uint32_t port);
    void AddOpaquePart(ConstData part);
    void AddOpaquePart(const URLEncodedData& part);
    // '/' unless the path's leading '/' is written already.
    void MakePathAbsolute();
    // A path is relative until made absolute: nothing to write or record.
    void MakePathRelative() {}
    // A whole encoded path; made absolute after an authority or host.
    void AddPath(const URLPath& path);
    // One encoded component (name and parameters), after '/' when a component came before.
    void AddPathComponent(const URLPathComponent& component);
    // One component name, after '/' when a component came before. A ':' is
    // escaped while it could be read as a scheme colon (before any scheme,
    // authority or '/').
    void AddPathComponentName(ConstData name);
    void AddPathComponentName(const URLEncodedData& name);
    // ';' and the parameter, to the current component.
    void AddPathComponentParameter(ConstData parameter);
    void AddPathComponentParameter(const URLEncodedData& parameter);
    // '?' and the query.
    void AddQuery(ConstData query);
    void AddQuery(const URLEncodedData& query);
    // '?' for the first element, '&' for later ones, then name=value in query
    // form: a space becomes '+', every byte but a letter or digit is escaped.
    void AddQueryElement(ConstData name, ConstData value);
    // '#' and the fragment.
    void AddFragment(ConstData fragment);
    void AddFragment(const URLEncodedData& fragment);

private:
    static constexpr uint32_t cInlineCapacity = 256;

    // Grows the storage so that at least n bytes are free.
    void MakeRoomFor(uint64_t n);
    void AppendLiteral(ConstData text);
    void Append(byte c);
    // The text percent-encoded with the set.
    void Append(ConstData text, const ByteSet& keep);
    void AppendInQuery(ConstData text);
    void StartPathComponent();
    uint32_t Capacity() const { return static_cast<uint32_t>(m_end - m_start); }

    byte m_inline[cInlineCapacity];
    // The heap block once the text outgrows m_inline; m_start points into
    // one of the two.
    std::unique_ptr<byte[]> m_heap;
    byte* m_cursor;
    byte* m_end;
    byte* m_start;

    bool m_userInfoWritten = false;
    bool m_hostWritten = false;
    bool m_authorityWritten = false;
    bool m_pathAbsolute = false;
    bool m_componentWritten = false;
    bool m_queryWritten = false;
    // A scheme, an authority or a path '/' is written, so a ':' in later path
    // text cannot be read as a scheme colon.
    bool m_colonSafe = false;
};

// A relative URL of one file name (a ':' in it escaped): "a:b" gives "a%3ab".
URL MakeRelativeURLFromFileName(ConstData name);
// The same followed by '/': "dir" gives "dir/".
URL MakeRelativeURLFromDirectoryName(ConstData name);
