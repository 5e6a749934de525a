// The failures of URL parses and URL arithmetic. InvalidURLInfoUse is the
// family root; each member carries its fixed message, which is its what().
// Plain values: copy them freely, from any thread.
#pragma once

#include "foundation/errors/ExceptionPL.h"

class InvalidURLInfoUse : public ExceptionPL {
public:
    explicit InvalidURLInfoUse(const char* message) : ExceptionPL(message) {}
    ZIV_EXCEPTION_NAME(InvalidURLInfoUse)
};

#define ZIV_URL_ERROR(Name, Message)                      \
    class Name : public InvalidURLInfoUse {               \
    public:                                               \
        Name() : InvalidURLInfoUse(Message) {}            \
        ZIV_EXCEPTION_NAME(Name)                          \
    }

ZIV_URL_ERROR(NoSchemeError, "URLInfo: Attempt to use missing Scheme.");
ZIV_URL_ERROR(NoAuthorityError, "URLInfo: Attempt to use missing Authority.");
ZIV_URL_ERROR(NoUserInfoError, "URLInfo: Attempt to use missing UserInfo.");
ZIV_URL_ERROR(NoHostError, "URLInfo: Attempt to use missing Host.");
ZIV_URL_ERROR(NoPortError, "URLInfo: Attempt to use missing Port.");
ZIV_URL_ERROR(InvalidPortNumber, "URLInfo: Invalid port number.");
ZIV_URL_ERROR(NoPathError, "URLInfo: Attempt to use missing Path.");
ZIV_URL_ERROR(NoQueryError, "URLInfo: Attempt to use missing Query.");
ZIV_URL_ERROR(NoFragmentError, "URLInfo: Attempt to use missing Fragment.");
ZIV_URL_ERROR(NeedAbsolute, "URLInfo: Attempt to add/subtract to/from a non-absolute URL.");
ZIV_URL_ERROR(OpaqueError, "URLInfo: Attempt to add/subtract to/from an opaque URL.");

#undef ZIV_URL_ERROR
