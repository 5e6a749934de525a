// The download entry over arbitrary "action-download-prefetch" values and
// download-line fields, and the port-redirection rewrite over arbitrary
// URLs: every text of an entry is a piece of the input stripped of white
// space, a digest is never "null", the name is a '/'-free end of the URL;
// a rewritten URL is the input with "https://" for "http://" and the
// destination port in place of a run of digits after a ':', all else kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actions/downloads/DownloadList.h"
#include "transport/http/downloads/DownloadFileInfo.h"
#include "transport/http/connection/PortRedirectionTunnel.h"

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void CheckPiece(const Stringy& piece, const std::string& input) {
    const std::string text(piece.CString(), piece.GetLength());
    if (text.empty()) return;
    if (IsWhite(text.front()) || IsWhite(text.back())) std::abort();
    if (input.find(text) == std::string::npos) std::abort();
}

void CheckEntry(const DownloadFileInfo& info, const std::string& input) {
    for (const Stringy* piece : {&info.m_url, &info.m_hash, &info.m_hashType, &info.m_size}) CheckPiece(*piece, input);
    if (info.m_hash == "null") std::abort();
    if (!info.m_name.IsEmpty()) return;
    // A NUL byte ends the URL for its name, as for any path text.
    const std::string url(info.m_url.CString());
    const Stringy name = info.GetName();
    const std::string nameText(name.CString(), name.GetLength());
    if (nameText.find('/') != std::string::npos) std::abort();
    if (url.size() < nameText.size() || url.compare(url.size() - nameText.size(), nameText.size(), nameText) != 0)
        std::abort();
}

// Whether rewritten is url with "https://" for "http://" and ":8443" for
// ':' and the digits after it, somewhere after the scheme.
bool IsPortRewrite(const std::string& url, const std::string& rewritten) {
    if (url.compare(0, 7, "http://") != 0 || rewritten.compare(0, 8, "https://") != 0) return false;
    for (size_t colon = 7; colon < url.size(); ++colon) {
        if (url[colon] != ':') continue;
        size_t digitsEnd = colon + 1;
        while (digitsEnd < url.size() && url[digitsEnd] >= '0' && url[digitsEnd] <= '9') ++digitsEnd;
        if (digitsEnd >= url.size()) continue;
        const std::string expected = "https://" + url.substr(7, colon - 7) + ":8443" + url.substr(digitsEnd);
        if (expected == rewritten) return true;
    }
    return false;
}

void CheckRewrite(const PortRedirectionTunnel& tunnel, const char* url) {
    const Stringy rewritten = tunnel.Rewrite(url);
    const std::string before(url), after(rewritten.CString());
    if (after != before && !IsPortRewrite(before, after)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const DownloadFileInfo prefetch{ConstData(text)};
    CheckEntry(prefetch, text);

    std::vector<std::string> fields(4);
    size_t start = 0;
    for (size_t i = 0; i < fields.size() && start <= text.size(); ++i) {
        size_t end = i + 1 < fields.size() ? text.find('\n', start) : std::string::npos;
        if (end == std::string::npos) end = text.size();
        fields[i] = text.substr(start, end - start);
        start = end + 1;
    }
    const DownloadFileInfo script(ConstData(fields[0]), ConstData(fields[1]), ConstData(fields[2]),
                                  ConstData(fields[3]), true);
    CheckEntry(script, text);
    if (!script.m_size.IsEmpty() && fields[1].compare(0, 5, "size:") != 0) std::abort();

    PortRedirectionTunnel tunnel;
    tunnel.Set(80, 8443);
    CheckRewrite(tunnel, text.c_str());
    CheckRewrite(tunnel, prefetch.m_url.CString());
    CheckRewrite(tunnel, script.m_url.CString());

    DownloadList list;
    list.Add(prefetch);
    list.Add(script);
    list.Add(ConstData(fields[3]));
    const DownloadList copy(list);
    if (copy.GetCount() != 3 || !copy.AnyRequired(0)) std::abort();
    (void)copy.SingleDownloadLessThan(500000);
    return 0;
}
