// The files of the local compliance interface: the request ("request.xml",
// written by local programs, read and deleted by the agent), the response
// ("response.xml", written and deleted by the agent, read by local
// programs), both XML with CR LF breaks and tab indentation, root attribute
// Version="1.0", each written through its fixed temporary name and renamed
// into place so a reader sees whole documents only; and the reading of a
// site's compliance document ("ZIVClientComplianceDocument").
//
// Root works in a directory local programs write, so every file there is
// opened without following a link, anything that is not a regular file is
// refused, a request of more than cMaxRequestLength bytes is no request,
// and files are removed with unlink only (never as a tree).
//
// Free functions, safe from any thread as long as each file has one writer.
// Throws: the writers their write failure (a failed write leaves the final
// file as it was and removes the temporary one); ClientComplianceRequestIORead
// never; ClientComplianceResponseIORead FileNotFoundError (missing, or not a
// regular file), ClientComplianceResponseReadFailure,
// ClientComplianceResponseBadDocumentType, ClientComplianceResponseTypeFailure;
// the releases the file layer's FileIOError classes.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "formats/xml/XMLElementPL.h"
#include "reporting/compliance/ClientComplianceRequest.h"
#include "reporting/compliance/ClientComplianceResponse.h"

inline constexpr uint32_t cMaxRequestLength = 64 * 1024;

void ClientComplianceRequestIOWrite(const ClientComplianceRequest& request);
bool ClientComplianceRequestIORead(ClientComplianceRequest& request);
bool ClientComplianceRequestExists();
void ClientComplianceRequestIORelease();

void ClientComplianceResponseIOWrite(const ClientComplianceResponse& response);
ClientComplianceResponse ClientComplianceResponseIORead();
void ClientComplianceResponseIORelease();

// The documents as bytes, and read from bytes, for the functions above.
std::string ComplianceRequestDocument(const ClientComplianceRequest& request);
std::string ComplianceResponseDocument(const ClientComplianceResponse& response);
// False for anything that is not a whole "ZIVClientComplianceRequest".
bool ParseComplianceRequest(ConstData document, ClientComplianceRequest& request);
// Throws as ClientComplianceResponseIORead (less FileNotFoundError).
ClientComplianceResponse ParseComplianceResponse(ConstData document);

// The four texts of one "ComplianceItem" of a compliance document: a
// missing child gives an empty text, a repeated one its last value.
struct ComplianceDocumentItem {
    StringPL designator;
    StringPL expression;
    StringPL description;
    StringPL comment;
};
ComplianceDocumentItem ReadComplianceDocumentItem(const XMLElementPL& item);
inline constexpr const char* cComplianceDocumentRoot = "ZIVClientComplianceDocument";
inline constexpr const char* cComplianceItemName = "ComplianceItem";

// Reads the leading decimal number of a text as the documents' numbers are
// read: leading white space, then (signed only) a sign, then digits up to
// the first non-digit; no digits give 0. Values beyond the type are cut to
// its limits.
uint32_t LeadingUnsignedDecimal(const StringPL& text);
int32_t LeadingSignedDecimal(const StringPL& text);

// A compliance document's name as a request gives it must be a plain file
// name of the site's "__Compliance" directory: empty, ".", ".." or a name
// holding '/' or a zero byte leads to no document.
bool IsPlainComplianceDocumentName(const StringPL& doc);
