/*
 * Fills the response records so that null texts of an item become empty ones and a reset response
 * equals a new one.
 */
#include "reporting/compliance/ClientComplianceResponse.h"

ClientComplianceResponseItem::ClientComplianceResponseItem(const char* designator, const char* result,
                                                           const char* description, const char* comment)
    : m_designator(designator ? designator : ""),
      m_result(result ? result : ""),
      m_description(description ? description : ""),
      m_comment(comment ? comment : "") {}

// Assigning a new object takes each field's default, so a field added later is reset too.
void ClientComplianceResponse::Reset() { *this = ClientComplianceResponse(); }
