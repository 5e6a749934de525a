#include "sites/subscribing/BuildCustomSiteGatherURL.h"

#include <cstring>
#include <string>

#include "foundation/bytes/Ascii.h"

namespace {

const ConstData cActionSiteSegment("/actionsite");
constexpr uint32_t cCustomSitePrefixLength = sizeof cCustomSitePrefix - 1;

}  // namespace

bool IsCustomSiteName(const char* name) {
    if (!name || std::strlen(name) < cCustomSitePrefixLength) return false;
    return Ascii::EqualIgnoringCase(ConstData(name, cCustomSitePrefixLength), ConstData(cCustomSitePrefix));
}

URL BuildCustomSiteGatherURL(const URL& actionSiteURL, const char* name) {
    ConstData text = actionSiteURL.TextWithFragment();
    if (text.Length() < cActionSiteSegment.Length() ||
        !Ascii::EqualIgnoringCase(text.From(text.Length() - cActionSiteSegment.Length()), cActionSiteSegment)) {
        throw BadActionsiteURL();
    }
    if (!IsCustomSiteName(name)) throw BadSiteTag();
    // The final '/' stays; "actionsite" gives way to the name.
    std::string url(text.Chars(), text.Length() - (cActionSiteSegment.Length() - 1));
    url += name;
    return URL(ConstData(url));
}
