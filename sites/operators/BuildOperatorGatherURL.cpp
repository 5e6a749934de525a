/*
 * Derives an operator's site URL by swapping the last segment of the action site's URL and keeping
 * the text before it unchanged, letter case included.
 */
#include "sites/operators/BuildOperatorGatherURL.h"

#include <string>

#include "foundation/bytes/Ascii.h"

namespace {

const ConstData cActionSiteSegment("/actionsite");

}  // namespace

URL BuildOperatorGatherURL(const URL& actionSiteURL, uint32_t sequenceNumber) {
    ConstData text = actionSiteURL.TextWithFragment();
    // The length test comes first because the unsigned subtraction after it would wrap around for
    // a shorter text.
    if (text.Length() < cActionSiteSegment.Length() ||
        !Ascii::EqualIgnoringCase(text.From(text.Length() - cActionSiteSegment.Length()), cActionSiteSegment)) {
        throw BadActionsiteURL();
    }
    // The final '/' stays; "actionsite" gives way to "opsite<n>".
    std::string url(text.Chars(), text.Length() - (cActionSiteSegment.Length() - 1));
    url += "opsite" + std::to_string(sequenceNumber);
    return URL(ConstData(url));
}
