#include "formats/url/HideURLCredentials.h"

std::string HideURLCredentials(ConstData url) {
    const std::string text(reinterpret_cast<const char*>(url.Start()), url.Length());
    // The authority begins after "scheme://" and ends at the first "/", "?"
    // or "#"; its credentials end at its last "@".
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return text;
    const size_t authority = scheme + 3;
    size_t end = text.find_first_of("/?#", authority);
    if (end == std::string::npos) end = text.size();
    const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < authority) return text;
    return text.substr(0, authority) + "***" + text.substr(at);
}
