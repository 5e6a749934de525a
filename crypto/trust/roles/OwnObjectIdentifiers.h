// The program's own object identifiers, all below one private-enterprise
// arc, registered with OpenSSL on first use (OBJ_create). Each accessor
// returns the NID, registering the identifier on its first call; a failed
// registration throws AddObjectToOpenSSLTablesFailed and is tried again on
// the next call. The first calls are not locked: start-up makes them on one
// thread (after InitializeOpenSSL); after that any thread may read.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(AddObjectToOpenSSLTablesFailed, DebuggableException);

// The arc: 1.3.6.1.4.1 followed by our enterprise number. The number takes
// three base-128 bytes, so the arc's DER content is 8 bytes and each
// identifier below it 9 (10 for the role sub-identifiers).
inline constexpr const char* cRightTavrelArc = "1.3.6.1.4.1.59873";

// Registers the identifier (dotted text) under the names and returns its NID.
// An identifier OpenSSL already knows keeps its NID. Throws
// AddObjectToOpenSSLTablesFailed.
int AddObjectToOpenSSLTables(const char* dotted, const char* shortName, const char* longName);

int RightTavrelNID();                    // A
int ZIVIndirectRevocationNID();          // A.4, CRL extension: a TBSCertList
int ZIVActionAuthorizationNID();         // A.5, signed attribute: BOOLEAN
int ZIVRoleNID();                        // A.6, parent of the roles
int ZIVRoleCustomSiteOwnerNID();         // A.6.1, certificate extension: OCTET STRING
int ZIVRoleCustomSiteUserNID();          // A.6.2, certificate extension: OCTET STRING
int TavrelSupportingCertificatesNID();   // A.7, CRL extension: [1] SET OF Certificate
int ZIVIntendedSiteNID();                // A.9, signed attribute: OCTET STRING
