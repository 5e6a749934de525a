#include "transport/http/TransportStatus.h"

namespace {

constexpr const char* cCodeTexts[] = {
    "Success.",
    "Unexpected remote directory listing error.",
    "Invalid URL.",
    "Undefined error condition.",
    "User interupted process.",
    "Expected a directory listing. The 'location' in the masthead may be a web site.",
    "Unable to copy file from directory site.",
    "Unable to create the site.",
    "Server is not available, try again later.",
    "Server reports that authentication failed.",
    "Server reports that the location does not exist.",
    "Transport reports unknown failure",
    "Transport reports unknown failure",
    "Transport reports unknown failure",
    "Local directory creation error.",
    "Unable to delete or move file during site synchronization.",
    "Server returning old data, try again later.",
    "Content checksum error.",
    "Tavrel could not verify the authenticity of the site content.",
    "The signer's credentials have been revoked.",
    "Active action prevents gather.",
    "Action parsing error.",
    "Unable to open/write/read local file.",
    "General transport failure.",
    "Site data corrupted.",
};

}  // namespace

const char* TransportStatusCodeText(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(sizeof cCodeTexts / sizeof cCodeTexts[0])) {
        return "Unknown Error Condition";
    }
    return cCodeTexts[code];
}

const char* TransportStatus::TransportStatusCodeAsText() const {
    if (m_httpStatusKnown && m_httpStatus == 304) return "HTTP 304 Error (Cache prevents delivery of new data)";
    return TransportStatusCodeText(m_code);
}

Stringy TransportStatus::GetText() const {
    Stringy text(TransportStatusCodeAsText());
    if (!m_detail.IsEmpty()) {
        text += "\r\n";
        text += m_detail;
    }
    return text;
}

bool TransportStatus::Recoverable() const {
    return m_code == cTransportSuccess || m_code == cTransportObjectNotFound || m_code == cTransportChecksumError;
}

TransportStatus TransportStatus::CopyFailed(const FileLocation& source, const FileLocation& destination) {
    Stringy detail("Copying from ");
    detail += source.FullPathName();
    detail += " to ";
    detail += destination.FullPathName();
    return TransportStatus(cTransportCopyFailed, detail);
}
