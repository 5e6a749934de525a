// The compliance documents: what our writer puts on disk as xmllint and
// Python's ElementTree read it, requests written by ElementTree as our
// reader reads them, the reader's refusals (cut, foreign, oversized, links,
// folders, pipes), writes that fail without touching the final file,
// removal by unlink only, plain document names, and the directories the
// agent prepares.
#include "reporting/compliance/ClientComplianceFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "reporting/compliance/ClientComplianceErrors.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/compliance/ComplianceTreeParser.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;  // NOLINT
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::RunPython;
using testsupport::WriteWholeFile;
using testsupport::PathExists;
using testsupport::ShellQuote;

// The tests use two commands of this script: "dump" prints a document as tab-separated lines, and
// "write-request" makes a request file with ElementTree.
constexpr const char* cPeer = "reporting/compliance/compliance_peer.py";

// Gives each test its own request and response directories under a temporary directory, with the
// locations override pointing the compliance readers and writers at them.
class ClientComplianceFilesTest : public ::testing::Test {
protected:
    // The members, including the override, are set up before this body runs, so the override gets
    // its paths before the directories exist. Both must be made here, because the tests put files
    // straight into them.
    ClientComplianceFilesTest() {
        ::mkdir(RequestDir().c_str(), 0777);
        ::mkdir(ResponseDir().c_str(), 0777);
    }
    std::string RequestDir() const { return m_dir / "RequestDir"; }
    std::string ResponseDir() const { return m_dir / "ResponseDir"; }
    std::string RequestPath() const { return RequestDir() + "/request.xml"; }
    std::string ResponsePath() const { return ResponseDir() + "/response.xml"; }
    // Checks the file with two independent parsers: xmllint must find it well formed, then the
    // peer script prints what ElementTree sees. The checks are EXPECT, since the ASSERT macros
    // need a function that returns void.
    std::string Dump(const std::string& path) const {
        EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(path)).exitCode, 0) << ReadWholeFile(path);
        auto result = RunPython(cPeer, {"dump", path});
        EXPECT_EQ(result.exitCode, 0);
        return result.output;
    }
    // Replaces the request file with exactly these bytes and returns the reader's verdict. The
    // file stays behind, so a test that wants something else under that name has to unlink it
    // first.
    bool ReadRequestText(const std::string& bytes, ClientComplianceRequest& request) const {
        WriteWholeFile(RequestPath(), bytes);
        return ClientComplianceRequestIORead(request);
    }

    // Must stay declared before m_locations, whose initialiser calls RequestDir() and
    // ResponseDir(), and those read m_dir. Destruction runs the other way round, so the override
    // ends before the directory object does.
    TempDir m_dir;
    ClientComplianceLocationsOverride m_locations{RequestDir().c_str(), ResponseDir().c_str()};
};

// Holds the characters that matter in XML text. The writer is expected to escape <, & and >, and
// to leave the double quotes as they are.
const std::string cAwkward = "a<b & \"c\" >d";

TEST_F(ClientComplianceFilesTest, WrittenDocumentsAsXmllintAndElementTreeReadThem) {
    ClientComplianceRequestIOWrite(CreateComplianceRequestOpen(("http://x/" + cAwkward).c_str(), "doc.xml", 7));
    const std::string request = ReadWholeFile(RequestPath());
    // Fixes the exact bytes: CRLF line ends, one tab before each child, no line end after the
    // closing tag, and plain quotes inside element text. The parsers below would accept other
    // layouts, so only this comparison notices a changed one.
    EXPECT_EQ(request,
              "<?xml version=\"1.0\"?>\r\n<ZIVClientComplianceRequest Version=\"1.0\">\r\n"
              "\t<RequestType>Open</RequestType>\r\n\t<RequestURL>http://x/a&lt;b &amp; \"c\" &gt;d</RequestURL>\r\n"
              "\t<RequestDOC>doc.xml</RequestDOC>\r\n\t<RequestFlags>7</RequestFlags>\r\n"
              "</ZIVClientComplianceRequest>");
    // After parsing, the escapes must be gone again, so the URL appears as it was passed in.
    EXPECT_EQ(Dump(RequestPath()),
              "root\tZIVClientComplianceRequest\t1.0\nRequestType\tOpen\nRequestURL\thttp://x/" + cAwkward +
                  "\nRequestDOC\tdoc.xml\nRequestFlags\t7\n");
    // The temporary name must not remain once the final file is in place.
    EXPECT_FALSE(PathExists(RequestDir() + "/requestTemp.xml"));

    ClientComplianceResponse response(cComplianceTypeProgress);
    response.m_progressState = ClientComplianceResponse::cStateComplete;
    response.Add(StringPL(cAwkward.c_str()), "1", "", "comment");
    // The second way to add an item, with null for two of its texts. They are written as empty, so
    // the dump line reads d2, nothing, desc, nothing, in the order designator, result,
    // description, comment.
    response.Add(ClientComplianceResponseItem("d2", nullptr, "desc", nullptr));
    ClientComplianceResponseIOWrite(response);
    EXPECT_EQ(Dump(ResponsePath()),
              "root\tZIVClientComplianceResponse\t1.0\nResponseType\tProgress\nResponseProgressState\t1\n"
              "ResponseProgressError\t0\nResponseProgressPercent\t0\nResponseItem\t" + cAwkward +
                  "\t1\t\tcomment\nResponseItem\td2\t\tdesc\t\n");
    // Reads the same file with our own reader, so writer and reader are also held to each other
    // and the awkward designator must survive the round trip.
    const ClientComplianceResponse back = ClientComplianceResponseIORead();
    ASSERT_EQ(back.GetComplianceCount(), 2u);
    EXPECT_EQ(std::string(back[0].m_designator.AsChar()), cAwkward);
    EXPECT_EQ(std::string(back[1].m_description.AsChar()), "desc");
    EXPECT_EQ(back.m_progressState, 1u);

    // An Open answer carries its type alone; a Progress answer without
    // items its three progress elements and no item.
    ClientComplianceResponseIOWrite(ClientComplianceResponse(cComplianceTypeOpen));
    EXPECT_EQ(Dump(ResponsePath()), "root\tZIVClientComplianceResponse\t1.0\nResponseType\tOpen\n");
    ClientComplianceResponse progress(cComplianceTypeProgress);
    progress.m_progressState = ClientComplianceResponse::cStateError;
    // A negative code, to show that the error is written and read back as a signed number.
    progress.m_progressError = -13;
    ClientComplianceResponseIOWrite(progress);
    EXPECT_EQ(Dump(ResponsePath()),
              "root\tZIVClientComplianceResponse\t1.0\nResponseType\tProgress\nResponseProgressState\t2\n"
              "ResponseProgressError\t-13\nResponseProgressPercent\t0\n");
    EXPECT_EQ(ClientComplianceResponseIORead().m_progressError, -13);
}

TEST_F(ClientComplianceFilesTest, RequestsElementTreeWritesReadBack) {
    // One row gives what goes into the file and what the reader must return. Flags are read as
    // leading digits after optional blanks: "12abc" gives 12, "  8" gives 8 and "x" gives 0. The
    // type is case-sensitive, so "open" is not Open and falls back to Progress. For types other
    // than Open the URL and flags in the file are dropped, hence the expected "" and 0.
    struct Case {
        const char* type;
        const char* url;
        const char* flags;
        ClientComplianceType expectType;
        const char* expectUrl;
        uint32_t expectFlags;
    } cases[] = {
        {"Open", "http://a/?q=\"1\"&r=<2>", "3", cComplianceTypeOpen, "http://a/?q=\"1\"&r=<2>", 3},
        {"Open", "u", "12abc", cComplianceTypeOpen, "u", 12},
        {"Open", "u", "x", cComplianceTypeOpen, "u", 0},
        {"Open", "u", "  8", cComplianceTypeOpen, "u", 8},
        {"open", "u", "3", cComplianceTypeProgress, "", 0},
        {"Close", "u", "3", cComplianceTypeClose, "", 0},
        {"Progress", "u", "3", cComplianceTypeProgress, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.flags);
        // The peer writes URL, DOC and flags only for "Open"; give the others
        // the same children by hand.
        if (std::string(c.type) == "Open") {
            ASSERT_EQ(RunPython(cPeer, {"write-request", RequestDir(), c.type, c.url, "d", c.flags}).exitCode, 0);
        } else {
            // Built without escaping, which works only because these rows use the URL "u". The
            // root also has no Version attribute, and the reader must accept that.
            WriteWholeFile(RequestPath(), std::string("<?xml version=\"1.0\"?><ZIVClientComplianceRequest>"
                                                      "<RequestType>") + c.type + "</RequestType><RequestURL>" +
                                              c.url + "</RequestURL><RequestFlags>" + c.flags +
                                              "</RequestFlags></ZIVClientComplianceRequest>");
        }
        // Declared anew for each row, so a value left by the previous row cannot satisfy or spoil
        // the checks.
        ClientComplianceRequest request;
        ASSERT_TRUE(ClientComplianceRequestIORead(request));
        EXPECT_EQ(request.type, c.expectType);
        EXPECT_EQ(std::string(request.URL.AsChar()), c.expectUrl);
        EXPECT_EQ(request.flags, c.expectFlags);
    }
    ClientComplianceRequest request;
    // An unknown child is skipped and a missing RequestType is no error: the request is still
    // read, as Progress.
    ASSERT_TRUE(ReadRequestText("<ZIVClientComplianceRequest><Other>x</Other></ZIVClientComplianceRequest>", request));
    EXPECT_EQ(request.type, cComplianceTypeProgress);
    // A later element of the same name wins.
    ASSERT_TRUE(ReadRequestText("<ZIVClientComplianceRequest><RequestType>Close</RequestType>"
                                "<RequestType>Open</RequestType><RequestDOC>a</RequestDOC><RequestDOC>b</RequestDOC>"
                                "</ZIVClientComplianceRequest>",
                                request));
    EXPECT_EQ(request.type, cComplianceTypeOpen);
    // The document name is kept although the first RequestType said Close, so it is the final type
    // that decides whether the Open fields count.
    EXPECT_EQ(std::string(request.DOC.AsChar()), "b");
}

TEST_F(ClientComplianceFilesTest, AnythingButAWholeRegularRequestIsNoRequest) {
    const std::string whole =
        "<?xml version=\"1.0\"?>\r\n<ZIVClientComplianceRequest Version=\"1.0\">\r\n"
        "\t<RequestType>Close</RequestType>\r\n</ZIVClientComplianceRequest>";
    ClientComplianceRequest request;
    EXPECT_FALSE(ClientComplianceRequestIORead(request));  // nothing there
    // The cuts fall inside the XML declaration, right after the root's start tag (65 of 131
    // bytes), and inside the closing tag. Even the last, which already holds the whole RequestType
    // element, must not count as a request.
    for (size_t cut : {size_t(10), whole.size() / 2, whole.size() - 5}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ReadRequestText(whole.substr(0, cut), request));
        EXPECT_TRUE(ClientComplianceRequestExists());  // not deleted by the reader
    }
    // Well formed, but refused for its root name.
    EXPECT_FALSE(ReadRequestText("<ZIVClientComplianceResponse></ZIVClientComplianceResponse>", request));
    EXPECT_FALSE(ReadRequestText("", request));
    // The padding alone fills the limit, so the file is too long by the length of the request
    // itself.
    EXPECT_FALSE(ReadRequestText(whole + std::string(cMaxRequestLength, ' '), request));
    // Padded to exactly cMaxRequestLength, the request is accepted: the limit is inclusive, and
    // blanks after the root do no harm.
    ASSERT_TRUE(ReadRequestText(whole + std::string(cMaxRequestLength - whole.size(), ' '), request));
    EXPECT_EQ(request.type, cComplianceTypeClose);

    // A link to a whole request elsewhere, a folder and a pipe are refused
    // (the pipe without blocking the reader).
    const std::string elsewhere = m_dir / "elsewhere.xml";
    WriteWholeFile(elsewhere, whole);
    ::unlink(RequestPath().c_str());
    // The target is a complete request that would be accepted as a regular file, so the refusal
    // can only come from the link.
    ASSERT_EQ(::symlink(elsewhere.c_str(), RequestPath().c_str()), 0);
    EXPECT_FALSE(ClientComplianceRequestIORead(request));
    ::unlink(RequestPath().c_str());
    ASSERT_EQ(::mkdir(RequestPath().c_str(), 0700), 0);
    EXPECT_FALSE(ClientComplianceRequestIORead(request));
    ::rmdir(RequestPath().c_str());
    // The pipe has no writer, and a plain blocking open for reading would wait for one. A reader
    // that opened it that way would hang here instead of failing.
    ASSERT_EQ(::mkfifo(RequestPath().c_str(), 0600), 0);
    EXPECT_FALSE(ClientComplianceRequestIORead(request));
}

// Where the request reader returns false, the response reader throws, with a different error for
// each kind of failure.
TEST_F(ClientComplianceFilesTest, ResponseReaderFailures) {
    EXPECT_THROW(ClientComplianceResponseIORead(), FileNotFoundError);
    // Pairs a bad document with the error text it must give. A cut document and plain text both
    // count as a read failure, while a wrong root has its own error. The type "open" is an error
    // here, though the request reader takes it as Progress.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"<ZIVClientComplianceResponse><ResponseType>Open</ResponseType>", "ClientComplianceResponseReadFailure"},
        {"no document", "ClientComplianceResponseReadFailure"},
        {"<Other><ResponseType>Open</ResponseType></Other>", "ClientComplianceResponseBadDocumentType"},
        {"<ZIVClientComplianceResponse><ResponseType>open</ResponseType></ZIVClientComplianceResponse>",
         "ClientComplianceResponseTypeFailure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteWholeFile(ResponsePath(), c.text);
        // Caught by hand because the error text has to be compared, not just the type. ADD_FAILURE
        // covers the case where the read returns normally.
        try {
            ClientComplianceResponseIORead();
            ADD_FAILURE() << "read";
        } catch (const DebuggableException& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // Numbers follow the same lenient reading as request flags: " 3x" gives 3 and "+40" gives 40.
    // The item has only a Result, so its other texts stay empty.
    WriteWholeFile(ResponsePath(),
                   "<ZIVClientComplianceResponse><ResponseType>Progress</ResponseType><ResponseProgressState> 3x"
                   "</ResponseProgressState><ResponseProgressError>-22</ResponseProgressError>"
                   "<ResponseProgressPercent>+40</ResponseProgressPercent><ResponseItem><Result>r</Result>"
                   "</ResponseItem></ZIVClientComplianceResponse>");
    const ClientComplianceResponse response = ClientComplianceResponseIORead();
    EXPECT_EQ(response.m_progressState, 3u);
    EXPECT_EQ(response.m_progressError, -22);
    EXPECT_EQ(response.m_progressPercent, 40u);
    ASSERT_EQ(response.GetComplianceCount(), 1u);
    EXPECT_EQ(std::string(response[0].m_result.AsChar()), "r");
    EXPECT_TRUE(response[0].m_designator.IsEmpty());
}

TEST_F(ClientComplianceFilesTest, FailedWriteLeavesTheFinalFileAndNoTemporary) {
    ClientComplianceResponseIOWrite(ClientComplianceResponse(cComplianceTypeClose));
    const std::string before = ReadWholeFile(ResponsePath());
    // Pass 0 makes writing the data fail, through both write calls, so it does not matter which
    // one the writer uses. Pass 1 lets the data through and fails the final rename, when a
    // complete temporary file already exists and has to be cleaned up.
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        // Lives for one pass only, so the planted-folder case after the loop runs without these
        // replacements.
        FileSystemCallsOverride calls;
        if (failing == 0) {
            calls.Calls().PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
            calls.Calls().Write = [](int, const void*, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
        } else {
            calls.Calls().Rename = [](const char*, const char*) {
                errno = EIO;
                return -1;
            };
        }
        // Differs from the Close answer already on disk, so any change to the final file would
        // show in the comparison below.
        ClientComplianceResponse big(cComplianceTypeProgress);
        for (int i = 0; i < 100; ++i) big.Add("d", "r", "", "");
        EXPECT_THROW(ClientComplianceResponseIOWrite(big), ClientComplianceResponseIOWriteFailure);
        EXPECT_THROW(ClientComplianceRequestIOWrite(CreateComplianceRequestClose()),
                     ClientComplianceRequestIOWriteFailure);
        EXPECT_EQ(ReadWholeFile(ResponsePath()), before);
        EXPECT_FALSE(PathExists(ResponseDir() + "/responseTemp.xml"));
        EXPECT_FALSE(PathExists(RequestDir() + "/requestTemp.xml"));
        // There was no request before, so a failed write must not leave one either.
        EXPECT_FALSE(PathExists(RequestPath()));
    }
    // A folder planted under the temporary name is not written through.
    ASSERT_EQ(::mkdir((RequestDir() + "/requestTemp.xml").c_str(), 0700), 0);
    // Makes the planted folder non-empty, so a plain rmdir could not clear the name for the
    // writer.
    ASSERT_EQ(::mkdir((RequestDir() + "/requestTemp.xml/x").c_str(), 0700), 0);
    EXPECT_THROW(ClientComplianceRequestIOWrite(CreateComplianceRequestClose()), ClientComplianceRequestIOWriteFailure);
    EXPECT_FALSE(PathExists(RequestPath()));
}

TEST_F(ClientComplianceFilesTest, ReleaseUnlinksOnly) {
    ClientComplianceRequestIORelease();  // nothing there: nothing to do
    const std::string victim = m_dir / "victim";
    WriteWholeFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), RequestPath().c_str()), 0);
    // The link itself counts as a request being present. Release must then remove the link and
    // leave the file it points at.
    EXPECT_TRUE(ClientComplianceRequestExists());
    ClientComplianceRequestIORelease();
    EXPECT_FALSE(ClientComplianceRequestExists());
    EXPECT_EQ(ReadWholeFile(victim), "keep");
    // A planted folder is never removed as a tree, nor when empty.
    ASSERT_EQ(::mkdir(ResponsePath().c_str(), 0700), 0);
    WriteWholeFile(ResponsePath() + "/inside", "keep");
    EXPECT_THROW(ClientComplianceResponseIORelease(), FileIOError);
    EXPECT_EQ(ReadWholeFile(ResponsePath() + "/inside"), "keep");
    ::unlink((ResponsePath() + "/inside").c_str());
    // Empty now, and still refused: unlink never removes a directory, whereas a call such as
    // remove() would delete an empty one.
    EXPECT_THROW(ClientComplianceResponseIORelease(), FileIOError);
    EXPECT_TRUE(PathExists(ResponsePath()));
}

TEST(ClientComplianceDocumentTest, NamesAndItems) {
    // Refused are the empty name, the two special directory names and anything with a slash.
    // Leading dots alone are no reason to refuse, so "..doc" passes below.
    for (const char* bad : {"../x", "..", ".", "", "a/b", "/etc/passwd"}) {
        EXPECT_FALSE(IsPlainComplianceDocumentName(bad)) << bad;
    }
    EXPECT_TRUE(IsPlainComplianceDocumentName("doc.xml"));
    EXPECT_TRUE(IsPlainComplianceDocumentName("..doc"));

    ClientComplianceRequest unused;
    const std::string document =
        "<ZIVClientComplianceDocument a=\"1\"><ComplianceItem><Designator>d</Designator>"
        "<Expression>1 &lt; 2</Expression><Expression>true</Expression><Other>o</Other>"
        "</ComplianceItem><Skipped/></ZIVClientComplianceDocument>";
    // The root is not that of a request, so the request parser must turn the document down even
    // though it is well formed.
    EXPECT_FALSE(ParseComplianceRequest(ConstData(document), unused));
    ComplianceTreeParser parser;
    parser.Parse(document.c_str(), static_cast<uint32_t>(document.size()));
    ASSERT_TRUE(parser.m_root);
    // Takes the first child of the root, the ComplianceItem; the Skipped element after it is not
    // read.
    const ComplianceDocumentItem item = ReadComplianceDocumentItem(parser.m_root->GetElementList().front());
    EXPECT_EQ(std::string(item.designator.AsChar()), "d");
    // The second Expression replaces the first, as with repeated elements in a request. Other is
    // ignored, and the absent description and comment come back empty.
    EXPECT_EQ(std::string(item.expression.AsChar()), "true");
    EXPECT_TRUE(item.description.IsEmpty());
    EXPECT_TRUE(item.comment.IsEmpty());
}

TEST(ClientComplianceLocationsTest, PreparedDirectoriesAreRealAndOwnedByRoot) {
    TempDir dir;
    const std::string request = dir / "opt/RequestDir";
    const std::string response = dir / "opt/ResponseDir";
    ASSERT_EQ(::mkdir((dir / "opt").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "target").c_str(), 0700), 0);
    // A link to a directory sits where the request directory belongs, and the response directory
    // exists with too wide a mode. Preparing has to replace the first with a real directory and
    // tighten the second.
    ASSERT_EQ(::symlink((dir / "target").c_str(), request.c_str()), 0);
    ASSERT_EQ(::mkdir(response.c_str(), 0777), 0);
    ClientComplianceLocationsOverride locations(request.c_str(), response.c_str());
    ClientComplianceLocations::PrepareDirectories();
    struct stat status {};
    // lstat looks at the name itself; stat would follow a surviving link and report a directory
    // all the same.
    ASSERT_EQ(::lstat(request.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask keeps the sticky bit, which lets everyone create files here but stops users from
    // removing or renaming each other's.
    EXPECT_EQ(status.st_mode & 07777, 01777u);
    // Checked only when the test runs as root, since another user cannot give a directory to root.
    if (::geteuid() == 0) {
        EXPECT_EQ(status.st_uid, 0u);
    }
    ASSERT_EQ(::lstat(response.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    // A mode change made through the link would have turned this 0700 into 01777.
    ASSERT_EQ(::lstat((dir / "target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);  // what the link pointed at is untouched
}

}  // namespace
