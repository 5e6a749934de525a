#include "sites/gathering/ResolveReplyURL.h"

#include "formats/url/URLBuilder.h"
#include "formats/url/URLInfo.h"

URL ResolveReplyURL(const URL& requestURL, ConstData headerValue) {
    if (headerValue.IsEmpty()) return URL();
    try {
        URLInfo request(requestURL);
        URLInfo value(headerValue);
        URLBuilder builder;
        if (request.HasScheme()) builder.AddScheme(request.Scheme());
        // The authority as written carries the user information and the port.
        if (request.HasAuthority()) builder.AddAuthority(request.Authority());
        builder.AddPath(value.Path());
        return builder.ReleaseResult();
    } catch (const DebuggableException&) {
        // Not a path we can place on the request's host: the relay's text as it is.
        return URL(headerValue);
    }
}
