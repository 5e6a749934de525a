#include "crypto/masthead/ReadMasthead.h"

#include "formats/mime/MessageMaker.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "formats/mime/ReadMessageFile.h"
#include "crypto/masthead/MastheadMaker.h"

void ReadMasthead(const FileLocation& file, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy) {
    MessageMaker parts(body);
    MastheadMaker masthead;
    MessageMaker content;
    SignedMessageMaker reader;
    ReadFile(file, reader(content(masthead(headers, parts)), signatures), 0);
    signatures.AuthorizeSigners(policy);
    signatures.ThrowAuthorizationError();
}
