// DirectoryHeaderHandler: the header hooks of one gather directory request.
// ProcessRequestHeader adds the directory request's lines to the base
// handler's; ProcessResponseHeader reads the reply headers that say where
// the site's archives lie, how large they are and the relay's date. Owned by
// the gathering caller; the HTTP client calls it on the exchange's worker
// thread while the caller only polls, never after the call has returned.
#pragma once

#include <cstdint>

#include "transport/http/messages/HeaderHandler.h"
#include "foundation/strings/Stringy.h"

class DirectoryHeaderHandler : public HeaderHandler {
public:
    // A client site version of this value sends no version line.
    static constexpr uint32_t cNoClientSiteVersion = 0xFFFFFFFF;

    // Directory requests are never throttled: no limit, no dynamic throttling.
    explicit DirectoryHeaderHandler(const char* agent = "", ContentLengthCallback callback = nullptr,
                                    uint32_t clientSiteVersion = cNoClientSiteVersion, bool clientValid = false);

    // The base handler's lines (User-Agent last among them), then, each
    // ending in CR LF: "x_tavrel_directory: signed", "Pragma: no-cache",
    // "Cache-Control: no-cache", "x_tavrel_client_site_version: <n>" unless
    // the version is cNoClientSiteVersion, "x_tavrel_last_server_date: <text>"
    // when that text is set, "x_tavrel_client_valid: true" when the flag is
    // set, "x_tavrel_deployment_serial_number: <n>" when it is not 0.
    void ProcessRequestHeader(Stringy& request) override;

    // The base handler's reading first, then each reply header of the table
    // in the source: a name counts only at the block's start or right after
    // a CR or LF (the first such occurrence is used); spaces and tabs after
    // it are skipped; a text runs to the next CR, LF or the end; a number
    // takes the decimal digits that follow (none reads 0) and saturates at
    // 0xFFFFFFFF rather than wrap. A header that does not occur leaves its
    // field as it was. A null block changes nothing. Throws std::bad_alloc only.
    void ProcessResponseHeader(const char* block) override;

    // Sent.
    Stringy m_lastServerDate;
    uint32_t m_clientSiteVersion;
    bool m_clientValid;
    uint32_t m_deploymentSerialNumber = 0;

    // Read from the reply (texts as they arrive: lower-cased by the transport).
    Stringy m_serverDate;
    Stringy m_httpLocalAddress;
    Stringy m_diffSiteURL;
    Stringy m_fullSiteURL;
    Stringy m_directoryListURL;
    Stringy m_allDiffsURL;
    Stringy m_singleFullSiteURL;
    uint32_t m_serverSiteVersion = 0;
    uint32_t m_diffSiteSize = 0;
    uint32_t m_fullSiteSize = 0;
    uint32_t m_singleFullSiteSize = 0;
};

