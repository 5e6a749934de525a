/*
 * Translates request types to and from their document texts and builds the three kinds of request;
 * both translations use one table, so a written type reads back as itself.
 */
#include "reporting/compliance/ClientComplianceRequest.h"

#include <cstring>

namespace {

// Indexed by the enum's values, so the order must stay Open 0, Close 1, Progress 2.
constexpr const char* cTypeTexts[] = {"Open", "Close", "Progress"};

}  // namespace

const char* ClientComplianceTypeText(ClientComplianceType type) {
    // The comparison keeps a value outside the enum, such as 7, from reading past the table.
    return type <= cComplianceTypeProgress ? cTypeTexts[type] : cTypeTexts[cComplianceTypeProgress];
}

bool ClientComplianceTypeFromText(const StringPL& text, ClientComplianceType& type) {
    for (uint32_t value = cComplianceTypeOpen; value <= cComplianceTypeProgress; ++value) {
        const size_t length = std::strlen(cTypeTexts[value]);
        // Equal length is required first, which keeps memcmp inside the text and refuses "Opened";
        // "open" fails on its case.
        if (text.GetLength() == length && std::memcmp(text.AsChar(), cTypeTexts[value], length) == 0) {
            type = static_cast<ClientComplianceType>(value);
            return true;
        }
    }
    return false;
}

ClientComplianceRequest CreateComplianceRequestOpen(const char* url, const char* doc, uint32_t flags) {
    ClientComplianceRequest request;
    request.type = cComplianceTypeOpen;
    request.URL = StringPL(url ? url : "");
    request.DOC = StringPL(doc ? doc : "");
    request.flags = flags;
    return request;
}

ClientComplianceRequest CreateComplianceRequestClose() {
    ClientComplianceRequest request;
    request.type = cComplianceTypeClose;
    return request;
}

// The record's own defaults already describe a Progress request with empty texts and flags 0.
ClientComplianceRequest CreateComplianceRequestProgress() { return ClientComplianceRequest(); }
