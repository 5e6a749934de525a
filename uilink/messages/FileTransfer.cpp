#include "uilink/messages/FileTransfer.h"

#include <cstring>

#include "formats/mime/Base64DecodingDataMaker.h"
#include "foundation/streams/Base64EncodingLineMaker.h"
#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/files/ReadFile.h"

FileTransfer::FileTransfer(const FileLocation& location, const std::string& fileName) : m_fileName(fileName) {
    ReadFromFile(location);
}

namespace {

std::string LastComponent(const FileLocation& location) {
    const char* path = location.FullPathName();
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(slash + 1) : std::string(path);
}

}  // namespace

FileTransfer::FileTransfer(const FileLocation& location) : FileTransfer(location, LastComponent(location)) {}

void FileTransfer::ReadFromFile(const FileLocation& location) {
    StringReceiver content;
    LineFlattener lines;
    Base64EncodingLineMaker base64;
    ReadFile(location, base64(lines(LineFlattener::lf, content(m_content))), 0);
}

void FileTransfer::WriteToFile(const FileLocation& location) const {
    FileWritingPath file(location, FileWritingPath::OpenNewFileOrAsNewFile{}, AdviceFileTypes::Miscellany());
    // The UI program writes its support files once and reads them at once;
    // forcing each to the disk would only slow its start.
    FileDataSink sink(FileDataSink::NoFlush);
    Base64DecodingDataMaker decoder;
    LineMaker lines;
    DataReceiver& input = lines(decoder(sink(file, 0)));
    input.Start();
    input.Receive(ConstData(m_content));
    input.ReceiveEnd();
    file.Close();
}
