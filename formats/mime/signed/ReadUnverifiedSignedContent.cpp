#include "formats/mime/signed/ReadUnverifiedSignedContent.h"

#include "formats/mime/MessageMaker.h"
#include "formats/mime/signed/MultipartSignedSignatureIgnorer.h"
#include "formats/mime/signed/MultipartSignedSplitter.h"
#include "formats/mime/ReadMessageFile.h"

void ReadUnverifiedSignedContent(const FileLocation& file, MessageReceiver& content) {
    MessageMaker signedPart(content);
    MultipartSignedSignatureIgnorer ignorer;
    MultipartSignedSplitter splitter;
    ReadFile(file, splitter(ignorer(signedPart)), 0);
}
