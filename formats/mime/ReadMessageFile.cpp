#include "formats/mime/ReadMessageFile.h"

#include "formats/mime/MessageMaker.h"

void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin) {
    MessageMaker maker(receiver);
    ReadFile(location, static_cast<LineReceiver&>(maker), begin);
}

void ReadFile(const FileLocation& location, MessageReceiver& receiver, uint64_t begin, uint64_t end) {
    MessageMaker maker(receiver);
    ReadFile(location, static_cast<LineReceiver&>(maker), begin, end);
}

void ReadCompressedFile(const FileLocation& location, MessageReceiver& receiver, uint64_t byteLimit) {
    MessageMaker maker(receiver);
    ReadCompressedFile(location, static_cast<LineReceiver&>(maker), byteLimit);
}
