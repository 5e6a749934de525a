// ClientComplianceResponseItem: one result of a compliance answer, four
// texts: the item's designator, one value of its expression (or "Error: "
// and the message), its description and comment. A value record.
#pragma once

#include <utility>

#include "foundation/strings/StringPL.h"

class ClientComplianceResponseItem {
public:
    ClientComplianceResponseItem() = default;
    // Each null text becomes an empty text.
    ClientComplianceResponseItem(const char* designator, const char* result, const char* description,
                                 const char* comment);
    ClientComplianceResponseItem(StringPL designator, StringPL result, StringPL description, StringPL comment)
        : m_designator(std::move(designator)),
          m_result(std::move(result)),
          m_description(std::move(description)),
          m_comment(std::move(comment)) {}

    StringPL m_designator;
    StringPL m_result;
    StringPL m_description;
    StringPL m_comment;
};
