// ResolveReplyURL: makes a URL-valued reply header of the gather directory
// request absolute against the URL the request went to. A relay names only
// paths: the scheme, user information and authority always come from the
// request URL (each when it has one), the path from the header value, even
// when the value names a host of its own. Pure function; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "formats/url/URL.h"

// The empty URL for an empty value; the value itself when building fails in
// any way (a value without a path, a request URL that cannot be parsed);
// only std::bad_alloc passes on.
URL ResolveReplyURL(const URL& requestURL, ConstData headerValue);
