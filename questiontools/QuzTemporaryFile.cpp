#include "questiontools/QuzTemporaryFile.h"

#include <fcntl.h>
#include <stdlib.h>

#include <string>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileUtilities.h"

namespace {

constexpr char cDefaultFolder[] = "/tmp";
// mkostemp replaces the six trailing X by random characters.
constexpr char cNamePattern[] = "/quzXXXXXX";

}  // namespace

const char* QuzTemporaryFile::Folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && folder[0] ? folder : cDefaultFolder;
}

QuzTemporaryFile::QuzTemporaryFile() {
    std::string name = std::string(Folder()) + cNamePattern;
    m_descriptor.Reset(mkostemp(name.data(), O_CLOEXEC));
    if (m_descriptor.IsOpen()) m_location = FileLocation(name.c_str());
}

QuzTemporaryFile::~QuzTemporaryFile() {
    m_descriptor.Close();
    if (m_location.IsEmpty()) return;
    try {
        FileUtilities::DeleteFile(m_location);
    } catch (const FileIOError&) {
        // A file someone else removed already, or a folder that turned
        // read-only: the tool has nothing better to do than go on.
    }
}
