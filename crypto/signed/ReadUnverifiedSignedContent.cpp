/*
 * Chains stack-allocated receivers so that the signed part is itself parsed as a message; they
 * must outlive the ReadFile call that drives them.
 */
#include "crypto/signed/ReadUnverifiedSignedContent.h"

#include "formats/mime/MessageMaker.h"
#include "crypto/signed/MultipartSignedSignatureIgnorer.h"
#include "crypto/signed/MultipartSignedSplitter.h"
#include "formats/mime/ReadMessageFile.h"

void ReadUnverifiedSignedContent(const FileLocation& file, MessageReceiver& content) {
    MessageMaker signedPart(content);
    MultipartSignedSignatureIgnorer ignorer;
    MultipartSignedSplitter splitter;
    ReadFile(file, splitter(ignorer(signedPart)), 0);
}
