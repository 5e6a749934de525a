// The report document as the full and the site report write it: the file
// header read back by an independent reader (CR LF everywhere, the field
// order, the "Date" through the mail date parser), block headers with and
// without "ManySiteVersion", the item marks, the closing line, the epoch
// line's limits, the file that exists only once something was added, a
// stored component that begins with a zero byte, and the encrypted file
// opened with `openssl cms -decrypt` and inflated with Python's zlib.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/TestPKI.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/analyses/ReportFile.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/files/FileErrors.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ComputerName.h"
#include "runtime/storage/StoragePath.h"
#include "foundation/time/TimeObject.h"
#include "runtime/unix/UnixLocal8Bit.h"
#include "sites/Site.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// 2026-06-02 08:00:00 UTC.
constexpr int64_t cReportSeconds = 1780387200;

// What the independent reader saw: its "name=value" lines in order.
std::vector<std::string> Read(const std::string& path, bool container = false) {
    // The independent reader is a Python script that prints one "name=value" line per field. A
    // non-zero exit code is recorded as a failure with the script's output, but the lines are
    // still returned, so the caller's comparison also shows how far the reader got.
    std::vector<std::string> args{path};
    if (container) args.push_back("--container");
    const testsupport::ProcessResult result = testsupport::RunPython("reporting/report_reader.py", args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test an epoch file, a fixed computer id, two sites and a sink for the plain copy.
// Reports are written below m_dir, where ReportPath() looks for them.
class ReportDocumentTest : public ::testing::Test {
protected:
    ReportDocumentTest() {
        // The second line is there to be ignored: the header is expected to carry the first line
        // only, without its line break.
        WriteWholeFile(m_epoch.FullPathName(), "Tue, 02 Jun 2026 07:00:00 +0000\r\nsecond line\r\n");
        OptionsManager::The().SetComputerId(1234567);
        const uint32_t parts[] = {3, 0, 7, 0};
        // The last part is zero on purpose. The expected text is "3,0,7", so a trailing zero is
        // dropped while the zero between 3 and 7 stays. m_plain gets no version at all, which
        // yields "SiteVersion: 0" and no "ManySiteVersion" line.
        m_site.SetVersionInfo(12, ConstManyVersionRef(parts, parts + 4));
    }
    // The options manager is shared by the whole process, so the id is set back for tests that run
    // later.
    ~ReportDocumentTest() override { OptionsManager::The().SetComputerId(0); }

    std::string ReportPath() const { return m_dir / "__ZIVData/__report"; }

    // The header lines of the independent reader for this report.
    std::vector<std::string> Header(const char* version, const std::string& epoch) const {
        // The order of these entries is part of the check, since the vectors are compared element
        // by element. The range 5 to 9 is fixed here, so a test that uses this list must build its
        // report with those two numbers. Name, time zone and charset come from the running machine
        // and are therefore computed, not written out.
        return {std::string("ResultsMessageVersion=") + version,
                "ComputerID=1234567",
                "ComputerName=" + std::string(ComputerName().Get().CString()),
                "ActionSiteEpoch=" + epoch,
                "Date=" + TimeToText(m_instant, TimeZone::Local()).String(),
                "date=" + std::to_string(cReportSeconds),
                "ReportSequenceRangeStart=5",
                "ReportSequenceRangeEnd=9",
                "Charset=" + UnixPlatform::IANAEncodingName(Local8Bit{}).String()};
    }

    // The members below depend on this order. m_dir comes first because the overrides and m_epoch
    // build their paths from it, and m_copy stands before m_copySink, which writes into it.
    testsupport::TempDir m_dir;
    testconfig::ClientFileOverride m_config{m_dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    FileLocation m_epoch{(m_dir / "ActionSiteEpoch.txt").c_str()};
    // An Instant counts microseconds, so the seconds are multiplied by 1,000,000. The reader gets
    // back whole seconds, which Header() compares as "date".
    Instant m_instant{cReportSeconds * TimeInterval::cMicrosecondsPerSecond};
    Site m_site{"actions", "http://relay.example/act%69ons", true};
    Site m_plain{"content", "http://relay.example/content"};
    std::string m_copy;
    StringReceiver m_copySink{m_copy};
};

// The blocks every document test writes, and their text.
void AddBlocks(ReportFile& report, const Site& site, const Site& plain, const std::string& results) {
    // Five headers are added here, which is why the reader is expected to say "blocks=5". The
    // marks depend on the method and the flag: a difference gives "+17" for true and "-18" for
    // false, an absolute state gives "=0" for true and "!" for false. The last id is the largest
    // 64-bit value, so a signed or narrower conversion would show.
    report.AddSiteHeader(&site);
    report.AddKestleStateDiff(17, true);
    report.AddKestleStateDiff(18, false);
    report.AddKestleStateAbsolute(0, true);
    report.AddKestleStateAbsolute(18446744073709551615ull, false);
    report.AddSiteHeader(&plain);
    report.AddQuestionResultsHeader(&site, false);
    report.AddFile(FileLocation(results.c_str()));
    // Id 0 selects the "SiteSubType: RetrievedProperties" line, and any other id used here, such
    // as 77 below, is written as "KestleContext: 77" instead.
    report.AddActivatedAnalysisResultsHeader(&site, 0);
    report.AddActivatedAnalysisResultsHeader(&plain, 77);
}
// Stops after the URL so that each use can append its own "SiteType" lines.
const std::string cActions =
    "===\r\nSiteName: actions\r\nSiteVersion: 12\r\nManySiteVersion: 3,0,7\r\nSiteURL: http://relay.example/actions\r\n";
// Built from cActions when the program starts. Within one source file such constants are
// initialized in the order they are defined, so cActions must stay above this one.
const std::string cBlocks = cActions +
                            "SiteType: Kestle\r\n\r\n+17\r\n-18\r\n=0\r\n!18446744073709551615\r\n"
                            "===\r\nSiteName: content\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/content\r\n"
                            "SiteType: Kestle\r\n\r\n" +
                            cActions + "SiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n" +
                            "1: a\r\n2m: b\r\n" + cActions +
                            "SiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n" +
                            "===\r\nSiteName: content\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/content\r\n"
                            "SiteType: Questions\r\nKestleContext: 77\r\n\r\n";

TEST_F(ReportDocumentTest, PlainFullReport) {
    const std::string results = m_dir / "results";
    WriteWholeFile(results, "1: a\r\n2m: b\r\n");
    {
        // The null recipient leaves the file unencrypted, and the true before it goes with version
        // "1.4" in the header.
        ReportFile report(m_epoch, 5, 9, m_instant, true, nullptr, m_copySink);
        EXPECT_EQ(report.GetPath(), ReportPath());
        // Constructing a full report creates nothing on disk. The first block added by AddBlocks()
        // does.
        EXPECT_FALSE(testsupport::PathExists(ReportPath()));
        AddBlocks(report, m_site, m_plain, results);
        report.ReportEnd();
        // The file has to be read while the report object is alive, because its destructor removes
        // it. That is also why the report sits in its own scope.
        const std::string text = ReadWholeFile(ReportPath());
        EXPECT_EQ(text, m_copy);
        // The first empty line ends the header. Its four characters, CR LF CR LF, are skipped so
        // that only the blocks and the closing line remain.
        const std::string body = text.substr(text.find("\r\n\r\n") + 4);
        EXPECT_EQ(body, cBlocks + "===\r\n");

        std::vector<std::string> expected = Header("1.4", "Tue, 02 Jun 2026 07:00:00 +0000");
        expected.push_back("blocks=5");
        expected.push_back("closed=1");
        EXPECT_EQ(Read(ReportPath()), expected);
    }
    // The report deletes its file.
    EXPECT_FALSE(testsupport::PathExists(ReportPath()));
}

TEST_F(ReportDocumentTest, EpochLineAndVersionThirteen) {
    // The first row holds 70 characters and only 64 are expected back, so the epoch line is cut at
    // 64. The others show that the end of the file or a bare LF ends the line too, and that an
    // empty file gives an empty value.
    const struct {
        std::string epochFile;
        std::string epochLine;
    } rows[] = {
        {std::string(70, 'e') + "\r\n", std::string(64, 'e')},
        {"no break", "no break"},
        {"lf only\nrest", "lf only"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.epochFile);
        // The file is replaced before anything is added, since the epoch is read when the header
        // is written. The report of the previous row is already destroyed, and its file with it.
        WriteWholeFile(m_epoch.FullPathName(), row.epochFile);
        ReportFile report(m_epoch, 5, 9, m_instant, false, nullptr, m_copySink);
        report.AddSiteHeader(&m_plain);
        report.ReportEnd();
        std::vector<std::string> expected = Header("1.3", row.epochLine);
        expected.push_back("blocks=1");
        expected.push_back("closed=1");
        EXPECT_EQ(Read(ReportPath()), expected);
    }
}

TEST_F(ReportDocumentTest, NothingAddedLeavesNoFile) {
    ReportFile report(m_epoch, 5, 9, m_instant, true, nullptr, m_copySink);
    // Ending an untouched report writes neither the header nor the closing line, to the file or to
    // the copy.
    report.ReportEnd();
    EXPECT_FALSE(testsupport::PathExists(ReportPath()));
    EXPECT_EQ(m_copy, "");
}

TEST_F(ReportDocumentTest, FailuresLeaveNoFileBehind) {
    // A stored component that begins with a zero byte: the header is out,
    // nothing of the component.
    const std::string bad = m_dir / "bad";
    // The length of 7 is passed because a plain C string would end at the zero byte. The literal
    // is split in two since "\01" would be read as one octal escape.
    WriteWholeFile(bad, std::string("\0" "1: a\r\n", 7));
    {
        ReportFile report(m_epoch, 5, 9, m_instant, true, nullptr, m_copySink);
        EXPECT_THROW(report.AddFile(FileLocation(bad.c_str())), BadReportComponent);
        // The copy ends with the empty line that closes the header, so the component was refused
        // before any of its bytes were passed on.
        EXPECT_EQ(m_copy.substr(m_copy.size() - 4), "\r\n\r\n");
    }
    EXPECT_FALSE(testsupport::PathExists(ReportPath()));
    // A missing epoch file fails after the first three header lines.
    m_copy.clear();
    FileLocation missing((m_dir / "none").c_str());
    {
        ReportFile report(missing, 5, 9, m_instant, true, nullptr, m_copySink);
        EXPECT_THROW(report.AddSiteHeader(&m_site), FileNotFoundError);
        // The file exists at this point because the header had been started. Leaving the scope
        // destroys the report, and that has to remove the half-written file as well.
        EXPECT_TRUE(testsupport::PathExists(ReportPath()));
    }
    EXPECT_FALSE(testsupport::PathExists(ReportPath()));
}

TEST_F(ReportDocumentTest, SiteReportIsABareBlock) {
    {
        // This constructor takes a site and creates the file at once, unlike the full report. The
        // result has no file header and, after ReportClose(), no closing "===" line. The blocks
        // name the site given to AddSiteHeader(), here m_site, not the one given to the
        // constructor.
        ReportFile report(&m_plain, m_epoch, 0, 9, m_instant);
        EXPECT_TRUE(testsupport::PathExists(ReportPath()));
        report.AddSiteHeader(&m_site);
        report.AddKestleStateAbsolute(5, false);
        report.ReportClose();
        EXPECT_EQ(ReadWholeFile(ReportPath()), cActions + "SiteType: Kestle\r\n\r\n!5\r\n");
    }
    EXPECT_FALSE(testsupport::PathExists(ReportPath()));
}

// A full report's text is passed on in blocks, so a large one reaches the
// file and the copy whole and in order.
TEST_F(ReportDocumentTest, LargeReportArrivesWhole) {
    std::string expected;
    {
        ReportFile report(m_epoch, 5, 9, m_instant, true, nullptr, m_copySink);
        report.AddSiteHeader(&m_plain);
        // Every third id gets "+", so the text starts with "-7919", "-15838", "+23757". The lines
        // add up to more than 200,000 bytes, and as the numbers keep rising, a lost, repeated or
        // swapped block would break the comparison.
        for (uint64_t id = 1; id <= 20000; ++id) {
            report.AddKestleStateDiff(id * 7919, id % 3 == 0);
            expected += (id % 3 == 0 ? "+" : "-") + std::to_string(id * 7919) + "\r\n";
        }
        report.ReportEnd();
        const std::string text = ReadWholeFile(ReportPath());
        EXPECT_EQ(text, m_copy);
        // The 5 is the length of "===\r\n". Comparing only the tail leaves the header and the site
        // block out of this check.
        EXPECT_EQ(text.substr(text.size() - expected.size() - 5), expected + "===\r\n");
    }
}

class EncryptedReportTest : public ReportDocumentTest {
protected:
    // The key and certificate are made once for the suite. OpenSSL is initialized first, and the
    // key must exist before the certificate that is signed with it.
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new cryptotest::TestPKI();
        pki->MakeKey("recipient", true);
        pki->SelfSigned("recipient", "/CN=Report Recipient", cryptotest::cLeaf);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static cryptotest::TestPKI* pki;
};

cryptotest::TestPKI* EncryptedReportTest::pki = nullptr;

TEST_F(EncryptedReportTest, DecryptsAndInflatesToTheCopy) {
    const std::string results = m_dir / "results";
    WriteWholeFile(results, "1: a\r\n2m: b\r\n");
    AutoX509 recipient = pki->Load("recipient");
    {
        // The report receives a bare pointer to the certificate, so the owning variable is
        // declared outside this scope and outlives it.
        ReportFile report(m_epoch, 5, 9, m_instant, true, recipient.Get(), m_copySink);
        AddBlocks(report, m_site, m_plain, results);
        report.ReportEnd();
        const std::string file = ReadWholeFile(ReportPath());
        // The marker is seven characters and a zero byte, hence the explicit length. This is an
        // ASSERT because the decryption below relies on exactly these 8 bytes standing in front.
        ASSERT_EQ(file.substr(0, 8), std::string("##SE001\0", 8));
        EXPECT_EQ(file.find("SiteName"), std::string::npos);
        // Copied beside the keys because the command below uses relative names, and because the
        // report's own file is gone once this scope ends.
        WriteWholeFile(pki->Dir() / "report.se", file);
    }
    // "tail -c +9" starts output at the ninth byte, which drops the 8-byte marker and leaves the
    // bare DER message.
    pki->Run("tail -c +9 report.se | openssl cms -decrypt -inform DER -recip recipient.pem -inkey recipient.key "
             "-out report.sc");
    const std::vector<std::string> seen = Read(pki->Dir() / "report.sc", true);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "crc=0");
    std::string bars = m_copy;
    // The reader prints the whole text on one line with "|" for each CR LF, so the copy is
    // converted the same way. The loop ends because the replacement contains no CR LF.
    for (size_t at; (at = bars.find("\r\n")) != std::string::npos;) bars.replace(at, 2, "|");
    EXPECT_EQ(seen[1], "text=" + bars);
    EXPECT_EQ(m_copy.substr(m_copy.find("\r\n\r\n") + 4), cBlocks + "===\r\n");
    std::vector<std::string> expected = Header("1.4", "Tue, 02 Jun 2026 07:00:00 +0000");
    expected.push_back("blocks=5");
    expected.push_back("closed=1");
    // The first two lines describe the container. What follows must equal the output for an
    // unencrypted report with the same blocks.
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 2, seen.end()), expected);
}

}  // namespace
