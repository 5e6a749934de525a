// DownloadLine: the argument of a download, download as or download now as
// line, read the way the command reads it: the options or the name, the
// URL text after them, and the checks on the URL and the file name that
// decide whether the line may fetch anything. A value over the argument it
// was made from (the URL text points into it, so the argument must outlive
// it); any thread; throws only std::bad_alloc.
//
// Tokens are split as the action-script parser splits them (ArgParser),
// quotes removed. The URL that is fetched, checked and named after is the
// first token of the URL text, taken after relevance substitution when the
// line fetches now: no quote or substituted text can hide its scheme or its
// last part from the checks.
#pragma once

#include <string>

#include "foundation/bytes/ConstData.h"

class DownloadLine {
public:
    // download: options, then the URL, the file named after the URL;
    // download as: a name, then the URL; download now as: the same, always
    // fetched now.
    enum class Kind { Download, DownloadAs, DownloadNowAs };

    // Reads the argument. download passes over leading tokens that are
    // exactly "save" (no effect), "open" (recorded) or "now" (fetch now);
    // the other two take the first token as the name.
    DownloadLine(Kind kind, ConstData argument);

    // Null when the line names what it needs; else the failure detail: "No
    // name for download" (download as, download now as without a name or
    // with an empty one) or "No URL to download" (nothing after the name
    // or options).
    const char* Failure() const { return m_failure; }
    bool FetchNow() const { return m_fetchNow; }
    bool OpenOption() const { return m_openOption; }
    // The text after the name or the options, as written (leading white
    // space skipped); empty when there is none.
    ConstData URLText() const { return m_urlText; }

    // The URL of a URL text: its first token, quotes removed; empty when
    // there is none.
    static std::string FirstURL(ConstData urlText);
    // A "file:" URL, in any letter case: a local file is never downloaded.
    static bool IsLocalFileURL(const std::string& url);
    // The file's name in the download folder: the name given, or for
    // download the URL's text after its last '/' (as the download manager
    // names the file it collects; empty without a '/').
    std::string FileName(const std::string& url) const;
    // Whether the name keeps the file inside the download folder. A name
    // the script gives must pass the pre-pass's name test; one taken from
    // the URL must be one entry of the folder: not empty, "." or "..".
    bool IsSafeFileName(const std::string& name) const;
    // A prefetch name: the pre-pass's name test, and not empty.
    static bool IsSafeGivenName(const std::string& name);

private:
    Kind m_kind;
    const char* m_failure = nullptr;
    bool m_fetchNow = false;
    bool m_openOption = false;
    std::string m_name;
    ConstData m_urlText;
};
