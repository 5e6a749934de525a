// ClientComplianceRequest: what a local program asks through the compliance
// interface (open a compliance document, close the request being processed,
// or ask how far it got), with the texts its kind travels as in documents.
// A value record, copied freely, no thread of its own.
#pragma once

#include <cstdint>

#include "foundation/strings/StringPL.h"

enum ClientComplianceType : uint32_t {
    cComplianceTypeOpen = 0,
    cComplianceTypeClose = 1,
    cComplianceTypeProgress = 2,
};

// "Open", "Close" or "Progress"; any other value reads as "Progress".
const char* ClientComplianceTypeText(ClientComplianceType type);
// The type written exactly as one of those texts; false leaves type as it was.
bool ClientComplianceTypeFromText(const StringPL& text, ClientComplianceType& type);

struct ClientComplianceRequest {
    ClientComplianceType type = cComplianceTypeProgress;
    StringPL URL;    // the site whose compliance document is meant (Open only)
    StringPL DOC;    // the document's file name, or with flag 8 the action id (Open only)
    uint32_t flags = 0;
};

// A null text becomes an empty text.
ClientComplianceRequest CreateComplianceRequestOpen(const char* url, const char* doc, uint32_t flags);
ClientComplianceRequest CreateComplianceRequestClose();
ClientComplianceRequest CreateComplianceRequestProgress();
