/*
 * Handles the headers of one directory exchange from the handler's fields and two tables. Request
 * lines are built from the sent fields, so the caller sets these before the transfer; reply
 * headers are looked up by name and stored through member pointers. Both hooks let the base
 * handler work first and then add their own part.
 */
#include "sites/gathering/DirectoryHeaderHandler.h"

#include <cstring>
#include <string>

#include "transport/http/messages/HeaderLines.h"

namespace {

constexpr uint32_t cSaturated = 0xFFFFFFFF;

struct TextHeader {
    const char* name;
    Stringy DirectoryHeaderHandler::*field;
};

struct NumberHeader {
    const char* name;
    uint32_t DirectoryHeaderHandler::*field;
};

// The names are in lower case because the transport lower-cases the reply. The colon is part of
// each name, so a longer header name with the same beginning does not match. A further text header
// needs only a field and a row here.
const TextHeader cTextHeaders[] = {
    {"x-tavrel-directory-server-date:", &DirectoryHeaderHandler::m_serverDate},
    {"x-ziv-http-local-addr:", &DirectoryHeaderHandler::m_httpLocalAddress},
    {"x-zivgather-diffsite-url:", &DirectoryHeaderHandler::m_diffSiteURL},
    {"x-zivgather-fullsite-url:", &DirectoryHeaderHandler::m_fullSiteURL},
    {"x-zivgather-mdirlist-url:", &DirectoryHeaderHandler::m_directoryListURL},
    {"x-zivgather-alldiffs-url:", &DirectoryHeaderHandler::m_allDiffsURL},
    {"x-zivgather-single-fullsite-url:", &DirectoryHeaderHandler::m_singleFullSiteURL},
};

const NumberHeader cNumberHeaders[] = {
    {"x-tavrel-directory-server-site-version:", &DirectoryHeaderHandler::m_serverSiteVersion},
    {"x-zivgather-diffsite-size:", &DirectoryHeaderHandler::m_diffSiteSize},
    {"x-zivgather-fullsite-size:", &DirectoryHeaderHandler::m_fullSiteSize},
    {"x-zivgather-single-fullsite-size:", &DirectoryHeaderHandler::m_singleFullSiteSize},
};

// A relay's number past 32 bits must not wrap into a small, plausible value
// (a huge archive announced as a tiny one would be chosen over the files).
uint32_t SaturatingDecimal(const char* value) {
    // The 64-bit sum cannot overflow: it is at most 0xFFFFFFFF before each step, and ten times
    // that plus 9 still fits. "4294967295" is returned as it stands, "4294967296" saturates, and
    // "12ab" stops at the letter with 12.
    uint64_t number = 0;
    for (; *value >= '0' && *value <= '9'; ++value) {
        number = number * 10 + static_cast<uint64_t>(*value - '0');
        if (number > cSaturated) return cSaturated;
    }
    return static_cast<uint32_t>(number);
}

}  // namespace

DirectoryHeaderHandler::DirectoryHeaderHandler(const char* agent, ContentLengthCallback callback,
                                               uint32_t clientSiteVersion, bool clientValid)
    : HeaderHandler(agent, callback), m_clientSiteVersion(clientSiteVersion), m_clientValid(clientValid) {}

void DirectoryHeaderHandler::ProcessRequestHeader(Stringy& request) {
    HeaderHandler::ProcessRequestHeader(request);
    std::string lines = "x_tavrel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    if (m_clientSiteVersion != cNoClientSiteVersion) {
        lines += "x_tavrel_client_site_version: " + std::to_string(m_clientSiteVersion) + "\r\n";
    }
    if (!m_lastServerDate.IsEmpty()) {
        lines += std::string("x_tavrel_last_server_date: ") + m_lastServerDate.CString() + "\r\n";
    }
    if (m_clientValid) lines += "x_tavrel_client_valid: true\r\n";
    if (m_deploymentSerialNumber != 0) {
        lines += "x_tavrel_deployment_serial_number: " + std::to_string(m_deploymentSerialNumber) + "\r\n";
    }
    // Appended, not assigned: the base handler's lines are already in the request.
    request += lines.c_str();
}

void DirectoryHeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    HeaderHandler::ProcessResponseHeader(block);
    for (const TextHeader& header : cTextHeaders) {
        if (const char* value = HeaderValueAtLineStart(block, header.name)) this->*header.field = TextUpToLineEnd(value);
    }
    for (const NumberHeader& header : cNumberHeaders) {
        if (const char* value = HeaderValueAtLineStart(block, header.name)) this->*header.field = SaturatingDecimal(value);
    }
}
