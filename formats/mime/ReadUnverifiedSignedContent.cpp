#include "formats/mime/ReadUnverifiedSignedContent.h"

#include "formats/mime/MessageMaker.h"
#include "formats/mime/MultipartSignedSignatureIgnorer.h"
#include "formats/mime/MultipartSignedSplitter.h"
#include "runtime/files/ReadFile.h"

void ReadUnverifiedSignedContent(const FileLocation& file, MessageReceiver& content) {
    MessageMaker signedPart(content);
    MultipartSignedSignatureIgnorer ignorer;
    MultipartSignedSplitter splitter;
    ReadFile(file, splitter(ignorer(signedPart)), 0);
}
