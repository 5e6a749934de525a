// TransportStatus: the result of every transfer of the agent: a code from 0
// to 24 with its fixed text, a detail text that completes it (a URL, a path,
// a socket error number), and an HTTP status with a flag that says whether it
// is set. A plain value, copied freely; one thread at a time per object.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

enum TransportStatusCode : int32_t {
    cTransportSuccess = 0,
    cTransportRemoteListingError = 1,
    cTransportInvalidURL = 2,
    cTransportUndefined = 3,
    cTransportUserCanceled = 4,
    cTransportExpectedDirectory = 5,
    cTransportCopyFailed = 6,
    cTransportCreateSiteFailed = 7,
    cTransportServerUnavailable = 8,
    cTransportAuthenticationFailed = 9,
    cTransportObjectNotFound = 10,
    cTransportUnknown11 = 11,
    cTransportUnknown12 = 12,
    cTransportUnknownFailure = 13,
    cTransportLocalDirectoryError = 14,
    cTransportSyncFileError = 15,
    cTransportOldData = 16,
    cTransportChecksumError = 17,
    cTransportNotAuthentic = 18,
    cTransportRevoked = 19,
    cTransportActiveAction = 20,
    cTransportActionParsing = 21,
    cTransportLocalFileError = 22,
    cTransportGeneralFailure = 23,
    cTransportSiteCorrupted = 24,
};

class TransportStatus {
public:
    // Code 3, no detail.
    TransportStatus() : m_code(cTransportUndefined) {}
    explicit TransportStatus(TransportStatusCode code) : m_code(code) {}
    TransportStatus(TransportStatusCode code, const Stringy& detail) : m_code(code), m_detail(detail) {}
    // The detail is the path's full name.
    TransportStatus(TransportStatusCode code, const FileLocation& location)
        : m_code(code), m_detail(location.FullPathName()) {}
    TransportStatus(const TransportStatus&) = default;
    TransportStatus& operator=(const TransportStatus&) = default;

    // The fixed text, then "\r\n" and the detail when there is one.
    Stringy GetText() const;
    const Stringy& TransportStatusHelperText() const { return m_detail; }
    // The fixed text of the code; with a known HTTP status 304 the cache text
    // whatever the code.
    const char* TransportStatusCodeAsText() const;
    // Codes 0, 10 and 17.
    bool Recoverable() const;
    bool GetSuccess() const { return m_code == cTransportSuccess; }
    bool GetUserCanceled() const { return m_code == cTransportUserCanceled; }
    TransportStatusCode Code() const { return m_code; }
    bool HttpStatusKnown() const { return m_httpStatusKnown; }
    uint32_t HttpStatus() const { return m_httpStatus; }
    void SetHttpStatus(uint32_t status) {
        m_httpStatus = status;
        m_httpStatusKnown = true;
    }

    static TransportStatus Success() { return TransportStatus(cTransportSuccess); }
    static TransportStatus UserCanceled() { return TransportStatus(cTransportUserCanceled); }
    // Detail "Copying from <source> to <destination>".
    static TransportStatus CopyFailed(const FileLocation& source, const FileLocation& destination);
    static TransportStatus ObjectNotFound(const Stringy& detail) {
        return TransportStatus(cTransportObjectNotFound, detail);
    }
    static TransportStatus ObjectNotComplete(const Stringy& detail) {
        return TransportStatus(cTransportRemoteListingError, detail);
    }
    static TransportStatus CreateSiteFailed(const Stringy& detail) {
        return TransportStatus(cTransportCreateSiteFailed, detail);
    }
    static TransportStatus OldFileList(const Stringy& detail) { return TransportStatus(cTransportOldData, detail); }

private:
    TransportStatusCode m_code;
    Stringy m_detail;
    bool m_httpStatusKnown = false;
    uint32_t m_httpStatus = 0;
};

// The fixed text of a code ("Unknown Error Condition" outside 0 to 24).
const char* TransportStatusCodeText(int32_t code);
