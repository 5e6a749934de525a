/*
 * Finds a URL's last '/' by scanning backwards; one inside the fragment counts too.
 */
#include "sites/gathering/URLFileName.h"

Stringy URLFileName(const URL& url) {
    ConstData text = url.TextWithFragment();
    uint32_t start = text.Length();
    while (start > 0 && text[start - 1] != '/') --start;
    return Stringy(text.From(start));
}
