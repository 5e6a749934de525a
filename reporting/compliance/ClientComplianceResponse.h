// ClientComplianceResponse: the agent's answer to one compliance request:
// the type answered, the results (one ClientComplianceResponseItem per value
// of an item's expression, in the order added) and, for Progress answers,
// the state (1 complete, 2 error, 3 in progress), error code and percent.
// Value records, copied freely, no thread of their own. operator[] requires
// an index below GetComplianceCount().
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/StringPL.h"
#include "reporting/compliance/ClientComplianceRequest.h"
#include "reporting/compliance/ClientComplianceResponseItem.h"

class ClientComplianceResponse {
public:
    static constexpr uint32_t cStateComplete = 1;
    static constexpr uint32_t cStateError = 2;
    static constexpr uint32_t cStateInProgress = 3;

    explicit ClientComplianceResponse(ClientComplianceType type = cComplianceTypeProgress) : m_type(type) {}

    // Type Progress, no items, error 0, percent 0, state error.
    void Reset();
    void Add(const ClientComplianceResponseItem& item) { m_items.push_back(item); }
    void Add(const StringPL& designator, const StringPL& result, const StringPL& description,
             const StringPL& comment) {
        m_items.emplace_back(designator, result, description, comment);
    }
    uint32_t GetComplianceCount() const { return static_cast<uint32_t>(m_items.size()); }
    const ClientComplianceResponseItem& operator[](uint32_t index) const { return m_items[index]; }

    ClientComplianceType m_type;
    std::vector<ClientComplianceResponseItem> m_items;
    int32_t m_progressError = 0;
    uint32_t m_progressPercent = 0;
    uint32_t m_progressState = cStateError;
};
