#include "actions/script/DownloadLine.h"

#include <cstring>

#include "actions/script/ArgParser.h"
#include "actions/script/MirrorDownloadActionParser.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/strings/PathParts.h"

namespace {

// The first token of a text: its characters with the quotes removed and
// the text after it (white space skipped).
struct LeadingToken {
    bool found = false;
    std::string text;
    ConstData rest;
};

ConstData WithoutLeadingWhiteSpace(ConstData text) {
    uint32_t skipped = 0;
    while (skipped < text.Length() && ArgParser::IsWhiteSpace(static_cast<char>(text[skipped]))) ++skipped;
    return text.From(skipped);
}

LeadingToken FirstToken(ConstData text) {
    LeadingToken token;
    std::string copy = MakeString(text);
    ArgParser tokens;
    // With the quotes kept nothing in the copy moves, so where the token
    // ends in the copy is where it ends in the text.
    const char* first = tokens.GetFirstArg(copy.data(), true);
    if (!first) return token;
    const uint32_t end = static_cast<uint32_t>(first - copy.data()) + static_cast<uint32_t>(std::strlen(first));
    token.found = true;
    // Inside one token every quote opens or closes a quoted part.
    for (const char* c = first; *c; ++c)
        if (*c != '"') token.text += *c;
    token.rest = WithoutLeadingWhiteSpace(text.From(end));
    return token;
}

}  // namespace

DownloadLine::DownloadLine(Kind kind, ConstData argument)
    : m_kind(kind), m_fetchNow(kind == Kind::DownloadNowAs), m_urlText(WithoutLeadingWhiteSpace(argument)) {
    if (kind == Kind::Download) {
        for (LeadingToken option = FirstToken(m_urlText); option.found; option = FirstToken(m_urlText)) {
            if (option.text == "now") {
                m_fetchNow = true;
            } else if (option.text == "open") {
                m_openOption = true;
            } else if (option.text != "save") {
                break;
            }
            m_urlText = option.rest;
        }
    } else {
        const LeadingToken name = FirstToken(m_urlText);
        if (!name.found || name.text.empty()) {
            m_failure = "No name for download";
            m_urlText = ConstData();
            return;
        }
        m_name = name.text;
        m_urlText = name.rest;
    }
    if (m_urlText.IsEmpty()) m_failure = "No URL to download";
}

std::string DownloadLine::FirstURL(ConstData urlText) { return FirstToken(urlText).text; }

bool DownloadLine::IsLocalFileURL(const std::string& url) {
    static constexpr char cFileScheme[] = "file:";
    const uint32_t length = sizeof cFileScheme - 1;
    return url.size() >= length && Ascii::EqualIgnoringCase(ConstData(url).Sub(0, length), ConstData(cFileScheme));
}

std::string DownloadLine::FileName(const std::string& url) const {
    if (m_kind != Kind::Download) return m_name;
    return std::string(SplitAtLastSlash(url).NameAfterSlash());
}

bool DownloadLine::IsSafeFileName(const std::string& name) const {
    if (m_kind != Kind::Download) return IsSafeGivenName(name);
    return !name.empty() && name != "." && name != "..";
}

bool DownloadLine::IsSafeGivenName(const std::string& name) {
    return !name.empty() && MirrorDownloadActionParser::IsGoodDownloadName(ConstData(name));
}
