// The exceptions of the local compliance interface, all without message and
// named by their class. The request and response writers throw their write
// failures; the response reader the read, type and document-type failures;
// the compliance evaluation the document and site failures and
// ClientComplianceChangingConditions (content changed under a request).
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(ClientComplianceRequestIOWriteFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceResponseReadFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceResponseTypeFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceResponseBadDocumentType, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceResponseIOWriteFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceDocReadFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceDocBadDocumentType, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceDocNoSuchSite, DebuggableException);
ZIV_EXCEPTION_CLASS(ClientComplianceChangingConditions, DebuggableException);
