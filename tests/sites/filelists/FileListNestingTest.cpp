// Site file lists and the MIME nesting limit: the file-list readers stop
// long before the shared limit (cMaxMIMENesting), at 10 bundles and at 10
// signed parts inside signed parts, each refused with StackFull as
// ReadFileList documents. So a list at the bottom of 10 bundles or 10
// signed levels is read; nests of cMaxMIMENesting entities, one level more,
// and 20,000 levels are all refused with StackFull, without reading the
// levels below the refusal. The list is written by Python's email generator
// (tests/oracles/file_list.py); the nests around it by a writer here.
#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/FiniteStack.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "sites/filelists/FileListMaker.h"
#include "sites/filelists/MultipartFileListMaker.h"
#include "sites/filelists/ReadFileList.h"
#include "support/FileListFixtures.h"
#include "support/TestSupport.h"

namespace {

using namespace filelisttest;

// wrappers headers of the given multipart type, each opening its first part,
// around the text; no closing delimiters.
std::string Wrapped(const std::string& type, uint32_t wrappers, const std::string& text) {
    std::string out;
    for (uint32_t level = 1; level <= wrappers; ++level) {
        const std::string boundary = "b" + std::to_string(level) + "z";
        out += "Content-Type: " + type + "; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n";
    }
    return out + text;
}

const std::string cSigned = "multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256";

TEST(FileListNesting, ReadersStopAtTheirOwnLimitsFarBelowTheShared) {
    static_assert(MultipartFileListMaker::cMaxBundleDepth < cMaxMIMENesting);
    static_assert(FileListMaker::cMaxSignedLevels < cMaxMIMENesting);
    ListSpec spec;
    spec.parts = {Entry("a.zkm")};
    const std::string list = WriteList(spec);
    // The entity levels of each nest: the wrappers and the list itself.
    const struct {
        const char* name;
        std::string type;
        uint32_t wrappers;
        bool read;
    } rows[] = {
        {"10 bundles", "multipart/mixed", MultipartFileListMaker::cMaxBundleDepth, true},
        {"11 bundles", "multipart/mixed", MultipartFileListMaker::cMaxBundleDepth + 1, false},
        {"at the shared limit", "multipart/mixed", cMaxMIMENesting - 1, false},
        {"past the shared limit", "multipart/mixed", cMaxMIMENesting, false},
        {"20,000 bundles", "multipart/mixed", 20000, false},
        {"10 signed levels", cSigned, FileListMaker::cMaxSignedLevels, true},
        {"11 signed levels", cSigned, FileListMaker::cMaxSignedLevels + 1, false},
        {"signed at the shared limit", cSigned, cMaxMIMENesting - 1, false},
        {"signed past the shared limit", cSigned, cMaxMIMENesting, false},
        {"20,000 signed levels", cSigned, 20000, false},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "list";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::WriteWholeFile(path, Wrapped(row.type, row.wrappers, list));
        RecordingReceiver receiver;
        if (!row.read) {
            EXPECT_THROW(ReadFileList(FileLocation(path.c_str()), receiver), StackFull);
            EXPECT_TRUE(receiver.entries.empty());
            continue;
        }
        ASSERT_NO_THROW(ReadFileList(FileLocation(path.c_str()), receiver));
        EXPECT_EQ(receiver.Names(), std::vector<std::string>{"a.zkm"});
    }
}

}  // namespace
