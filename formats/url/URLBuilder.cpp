#include "formats/url/URLBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/streams/URLEncoder.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Numeral.h"

URLBuilder::URLBuilder() : m_cursor(m_inline), m_end(m_inline + cInlineCapacity), m_start(m_inline) {}

void URLBuilder::Reset() {
    m_heap.reset();
    m_start = m_cursor = m_inline;
    m_end = m_inline + cInlineCapacity;
    m_userInfoWritten = m_hostWritten = m_authorityWritten = false;
    m_pathAbsolute = m_componentWritten = m_queryWritten = m_colonSafe = false;
}

URL URLBuilder::ReleaseResult() {
    const uint32_t length = static_cast<uint32_t>(m_cursor - m_start);
    if (!m_heap) {
        URL result(ConstData(m_start, length));
        Reset();
        return result;
    }
    // Handed over, so Reset finds no block to free.
    URL result(std::move(m_heap), length);
    Reset();
    return result;
}

void URLBuilder::MakeRoomFor(uint64_t n) {
    const uint32_t free = static_cast<uint32_t>(m_end - m_cursor);
    if (n <= free) return;
    // Growing by at least half the capacity keeps a long run of appends linear.
    const uint64_t grown = uint64_t{Capacity()} + std::max<uint64_t>(n - free, Capacity() / 2);
    if (grown > UINT32_MAX) throw URLTooLong();
    const uint32_t used = static_cast<uint32_t>(m_cursor - m_start);
    std::unique_ptr<byte[]> block = std::make_unique_for_overwrite<byte[]>(grown);
    std::memcpy(block.get(), m_start, used);
    m_heap = std::move(block);
    m_start = m_heap.get();
    m_cursor = m_start + used;
    m_end = m_start + grown;
}

void URLBuilder::AppendLiteral(ConstData text) {
    MakeRoomFor(text.Length());
    if (text.IsEmpty()) return;
    std::memcpy(m_cursor, text.Start(), text.Length());
    m_cursor += text.Length();
}

void URLBuilder::Append(byte c) {
    MakeRoomFor(1);
    *m_cursor++ = c;
}

void URLBuilder::Append(ConstData text, const ByteSet& keep) {
    if (static_cast<uint64_t>(m_end - m_cursor) < uint64_t{3} * text.Length()) MakeRoomFor(URLEncoder::EncodedLength(text, keep));
    URLEncoder encoder(keep);
    ConstBuffer in(text);
    Buffer out(Data(m_cursor, m_end));
    encoder(in, out);
    m_cursor = out.Current();
}

void URLBuilder::AppendInQuery(ConstData text) {
    MakeRoomFor(uint64_t{3} * text.Length());
    for (const byte* p = text.Start(); p != text.End(); ++p) {
        const byte c = *p;
        if (c == ' ') {
            *m_cursor++ = '+';
        } else if (Ascii::Alphanumeric().Contains(c)) {
            *m_cursor++ = c;
        } else {
            *m_cursor++ = '%';
            *m_cursor++ = static_cast<byte>(Ascii::HexDigit(c >> 4));
            *m_cursor++ = static_cast<byte>(Ascii::HexDigit(c & 15));
        }
    }
}

void URLBuilder::StartPathComponent() {
    if (!m_componentWritten) return;
    Append('/');
    m_colonSafe = true;
}

void URLBuilder::AddScheme(ConstData scheme) {
    AppendLiteral(scheme);
    Append(':');
    m_colonSafe = true;
}

void URLBuilder::AddAuthority(ConstData authority) {
    AppendLiteral("//");
    Append(authority, URLEncoder::Regname());
    Append('/');
    m_authorityWritten = m_pathAbsolute = m_colonSafe = true;
}

void URLBuilder::AddAuthority(const URLEncodedData& authority) {
    AppendLiteral("//");
    AppendLiteral(authority.Text());
    Append('/');
    m_authorityWritten = m_pathAbsolute = m_colonSafe = true;
}

void URLBuilder::AddUserInfo(ConstData userInfo) {
    AppendLiteral("//");
    Append(userInfo, URLEncoder::UserInfo());
    Append('@');
    m_userInfoWritten = true;
}

void URLBuilder::AddUserInfo(const URLEncodedData& userInfo) {
    AppendLiteral("//");
    AppendLiteral(userInfo.Text());
    Append('@');
    m_userInfoWritten = true;
}

void URLBuilder::AddHost(ConstData host) {
    if (!m_userInfoWritten) AppendLiteral("//");
    AppendLiteral(host);
    m_hostWritten = true;
}

void URLBuilder::AddPort(uint32_t port) {
    Append(':');
    AppendLiteral(ConstData(Numeral(port)));
}

void URLBuilder::AddOpaquePart(ConstData part) {
    Append(part, URLEncoder::Uric());
}

void URLBuilder::AddOpaquePart(const URLEncodedData& part) {
    AppendLiteral(part.Text());
}

void URLBuilder::MakePathAbsolute() {
    if (!m_pathAbsolute) Append('/');
    m_pathAbsolute = m_colonSafe = true;
}

void URLBuilder::AddPath(const URLPath& path) {
    if (!m_componentWritten && (m_authorityWritten || m_hostWritten)) MakePathAbsolute();
    if (path.IsAbsolute())
        MakePathAbsolute();
    else
        StartPathComponent();
    if (m_colonSafe) {
        AppendLiteral(path.RelativePart());
        m_componentWritten = true;
        return;
    }
    for (URLPathLoop loop(path, URLPathLoop::AtStart); !loop.IsFinished(); ++loop) AddPathComponent(*loop);
}

void URLBuilder::AddPathComponent(const URLPathComponent& component) {
    StartPathComponent();
    if (m_colonSafe)
        AppendLiteral(component.Text());
    else
        Append(component.Text(), URLEncoder::RelSegmentPlusPercent());
    m_componentWritten = true;
}

void URLBuilder::AddPathComponentName(ConstData name) {
    StartPathComponent();
    Append(name, m_colonSafe ? URLEncoder::PChar() : URLEncoder::RelPChar());
    m_componentWritten = true;
}

void URLBuilder::AddPathComponentName(const URLEncodedData& name) {
    StartPathComponent();
    if (m_colonSafe)
        AppendLiteral(name.Text());
    else
        Append(name.Text(), URLEncoder::RelPCharPlusPercent());
    m_componentWritten = true;
}

void URLBuilder::AddPathComponentParameter(ConstData parameter) {
    Append(';');
    Append(parameter, m_colonSafe ? URLEncoder::PChar() : URLEncoder::RelPChar());
    m_componentWritten = true;
}

void URLBuilder::AddPathComponentParameter(const URLEncodedData& parameter) {
    Append(';');
    if (m_colonSafe)
        AppendLiteral(parameter.Text());
    else
        Append(parameter.Text(), URLEncoder::RelPCharPlusPercent());
    m_componentWritten = true;
}

void URLBuilder::AddQuery(ConstData query) {
    Append('?');
    Append(query, URLEncoder::Uric());
    m_queryWritten = true;
}

void URLBuilder::AddQuery(const URLEncodedData& query) {
    Append('?');
    AppendLiteral(query.Text());
    m_queryWritten = true;
}

void URLBuilder::AddQueryElement(ConstData name, ConstData value) {
    Append(m_queryWritten ? '&' : '?');
    AppendInQuery(name);
    Append('=');
    AppendInQuery(value);
    m_queryWritten = true;
}

void URLBuilder::AddFragment(ConstData fragment) {
    Append('#');
    Append(fragment, URLEncoder::Uric());
}

void URLBuilder::AddFragment(const URLEncodedData& fragment) {
    Append('#');
    AppendLiteral(fragment.Text());
}

URL MakeRelativeURLFromFileName(ConstData name) {
    URLBuilder builder;
    builder.MakePathRelative();
    builder.AddPathComponentName(name);
    return builder.ReleaseResult();
}

URL MakeRelativeURLFromDirectoryName(ConstData name) {
    URLBuilder builder;
    builder.MakePathRelative();
    builder.AddPathComponentName(name);
    builder.AddPathComponentName(ConstData());
    return builder.ReleaseResult();
}
