#include "runtime/logs/EMsg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/url/URL.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

namespace {

// 2009-03-05 18:59:36 UTC, a Thursday.
constexpr int64_t cMarch2009 = 1236279576;
// 2009-07-14 06:07:08 UTC: summer time in the test zone.
constexpr int64_t cJuly2009 = 1247551628;

// The process's clock in these tests; it moves only when a test sets it.
SimulatedClock gClock;
void SetNowSeconds(int64_t seconds) { gClock.SetNow(Instant(seconds * 1000000)); }

// US Eastern time, spelled out so that no zone database is needed.
constexpr const char* cZone = "EST5EDT,M3.2.0,M11.1.0";

class EMsgTest : public ::testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override { SetNowSeconds(cMarch2009); }

    // The event texts written so far, each without its date and ": ".
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        std::istringstream in(ReadWholeFile(m_file));
        for (std::string line; std::getline(in, line);) {
            size_t colon = line.find(": ", 26);  // after the time of day's colons
            texts.push_back(colon == std::string::npos ? "<bad line> " + line : line.substr(colon + 2));
        }
        return texts;
    }

    // What the oracle makes of each moment.
    static std::vector<std::string> OracleDates(const std::vector<int64_t>& moments) {
        std::vector<std::string> args;
        for (int64_t moment : moments) args.push_back(std::to_string(moment));
        testsupport::ProcessResult result = testsupport::RunPython("oracles/localdate.py", args);
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> dates;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) dates.push_back(line);
        return dates;
    }

    testsupport::TimeZoneOverride m_zone{cZone};
    TempDir m_dir;
    std::string m_file = m_dir / "emsg.log";
    testsupport::EMsgOverride m_eventMessages{4294967295u, m_file};
};

TEST_F(EMsgTest, LinesCarryTheLocalDateAndTheText) {
    EMsg::Starting();
    SetNowSeconds(cJuly2009);
    EMsg::Pausing();
    std::vector<std::string> dates = OracleDates({cMarch2009, cJuly2009});
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], "Thu, 05 Mar 2009 13:59:36 -0500");
    EXPECT_EQ(ReadWholeFile(m_file), dates[0] + ": Starting client version 7.1.8.13\n" + dates[1] + ": Pausing\n");
}

TEST_F(EMsgTest, TheDetailGatesEachLevel) {
    EMsg::ConfigureForTesting(9, EMsg::cDefaultMaxSize, m_file.c_str());
    EXPECT_FALSE(EMsg::GetUDPMessagesEnabled());
    EXPECT_EQ(EMsg::GetLogDetail(), 9u);
    EMsg::GatheringFromSite("actionsite");
    EMsg::DebugMessage("hidden");
    EMsg::UDPMessage("hidden");

    EMsg::ConfigureForTesting(10, EMsg::cDefaultMaxSize, m_file.c_str());
    EXPECT_TRUE(EMsg::GetUDPMessagesEnabled());
    EMsg::DebugMessage("shown");
    EMsg::ConnectionEvent();  // level 100

    EXPECT_EQ(Texts(), (std::vector<std::string>{"GatheringFromSite (actionsite)", "DebugMessage (shown)"}));
}

TEST_F(EMsgTest, DetailZeroWritesNothing) {
    EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, m_file.c_str());
    EMsg::Starting();
    EMsg::UnexpectedError();
    EXPECT_FALSE(PathExists(m_file));
}

TEST_F(EMsgTest, NoFileNameWritesNothing) {
    EMsg::ConfigureForTesting(5, EMsg::cDefaultMaxSize, "");
    EMsg::Starting();
    EMsg::ConfigureForTesting(5, EMsg::cDefaultMaxSize, (m_dir / "missing/emsg.log").c_str());
    EMsg::Starting();  // cannot be opened: nothing, and no exception
    EXPECT_FALSE(PathExists(m_dir / "missing"));
}

TEST_F(EMsgTest, AFullFileKeepsItsContent) {
    const std::string old(100, 'x');
    testsupport::WriteWholeFile(m_file, old);
    EMsg::ConfigureForTesting(1, 100, m_file.c_str());
    EMsg::Starting();
    EXPECT_EQ(ReadWholeFile(m_file), old);

    EMsg::ConfigureForTesting(1, 101, m_file.c_str());
    EMsg::Starting();  // below the limit: the line may pass it
    EMsg::Starting();
    EXPECT_EQ(Texts().size(), 1u);
}

ssize_t gWrites = 0;
ssize_t RefusedWrite(int, const void*, size_t) {
    ++gWrites;
    errno = ENOSPC;
    return -1;
}

// Every line goes out in one write through the file layer's seam; a write
// that fails drops the line, and the file and the caller carry on.
TEST_F(EMsgTest, AFailedWriteDropsTheLineOnly) {
    EMsg::Starting();
    {
        FileSystemCallsOverride seam;
        seam.Calls().Write = RefusedWrite;
        gWrites = 0;
        EMsg::Starting();
        EMsg::Starting();
        EXPECT_EQ(gWrites, 2);
    }
    EMsg::Starting();
    EXPECT_EQ(Texts(), std::vector<std::string>(2, "Starting client version 7.1.8.13"));
}

TEST_F(EMsgTest, ALimitOfZeroAllowsOneLineInANewFile) {
    EMsg::ConfigureForTesting(1, 0, m_file.c_str());
    EMsg::Starting();
    EMsg::Starting();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Starting client version 7.1.8.13"});
}

TEST_F(EMsgTest, EventTexts) {
    struct Row {
        std::function<void()> event;
        std::string text;
    };
    const uint32_t parts[] = {1, 2, 0};
    const uint32_t zeros[] = {0, 0};
    const Row rows[] = {
        {EMsg::MinimumSystemRequirements, "Tavrel will not run on versions of Windows NT before 4.0."},
        {EMsg::HasRequiredPermissions, "Tavrel needs a minimal set of access privileges to operate."},
        {EMsg::MissingEngine, "A Tavrel component (Engine.dll) is missing."},
        {EMsg::IncompatibleEngine, "A Tavrel component (Engine.dll) is incompatible or damaged."},
        {EMsg::StorageCreationError, "Cannot create local working directory."},
        {EMsg::SetStateRunning, "Running"},
        {EMsg::Resuming, "Resuming"},
        {EMsg::Unregistered, "Running Unregistered"},
        {EMsg::EvaluationResumeNoSite,
         "Evaluation resuming, Saved site not found or changed, resuming at start of site loop"},
        {EMsg::EvaluationResumeNoFile,
         "Evaluation resuming, Saved file not found or changed, resuming at start of file loop"},
        {EMsg::ResetResumeState, "Evaluation resume state reset"},
        {EMsg::ConnectionEvent, "Client detected possible network connection event."},
        {EMsg::FailedToLoadActionSite, "FailedToLoadActionSite"},
        {EMsg::UnexpectedEvaluationException, "UnexpectedEvaluationException"},
        {EMsg::DiskFullError, "DiskFullError"},
        {EMsg::FilePermissionError, "FilePermissionError"},
        {EMsg::MissingRegistrationUrl, "MissingRegistrationUrl"},
        {EMsg::MastheadLoadFailure, "MastheadLoadFailure"},
        {EMsg::MastheadIncompatible, "MastheadIncompatible"},
        {EMsg::MastheadBadAssert, "MastheadBadAssert"},
        {[] { EMsg::MastheadInvalidSignature(); }, "MastheadInvalidSignature"},
        {[] { EMsg::MastheadNotRelevant(); }, "MastheadNotRelevant"},
        {EMsg::FormatError, "FormatError"},
        {EMsg::FileIOError, "FileIOError"},
        {EMsg::ReplaceMastheadFailed, "ReplaceMastheadFailed"},
        {EMsg::RegistrationFailed, "RegistrationFailed"},
        {[] { EMsg::ErrorLoadingInspector("libx.so"); }, "ErrorLoadingInspector (libx.so)"},
        {[] { EMsg::IncompatibleInspector("libx.so"); }, "IncompatibleInspector. (libx.so)"},
        {[] { EMsg::MessageLoadSiteFailed("s1", URL(ConstData("http://r/s1"))); }, "MessageLoadSiteFailed (s1)"},
        {[] { EMsg::FailedToLoadSite(Stringy(), URL(ConstData("http://r/s1"))); }, "FailedToLoadSite ()"},
        {[] { EMsg::MastheadNotRelevant("s2", URL()); }, "MastheadNotRelevant (s2)"},
        {[] { EMsg::MastheadInvalidSignature("NoAuthorizedSignature"); },
         "MastheadInvalidSignature (NoAuthorizedSignature)"},
        {[] { EMsg::PostReportError("timeout"); }, "PostReportError (timeout)"},
        {[] { EMsg::VerboseMessage("v"); }, "VerboseMessage (v)"},
        {[] { EMsg::UDPMessage("u"); }, "UDPMessage (u)"},
        {[] { EMsg::RelaySelect("abc"); }, "Relay Selection:  (abc)"},
        {[] { EMsg::RelaySelect("a", "b"); }, "Relay Selection: a (b)"},
        {[] { EMsg::EvaluationFileTime("file.zkm", "12 ms"); }, "file.zkm (12 ms)"},
        {[] { EMsg::DebugMessage("a", "b"); }, "DebugMessage a (b)"},
        {[] { EMsg::DebugMessage("text", FileLocation("/var/x/f.zkm")); }, "DebugMessage text (/var/x/f.zkm)"},
        {[] { EMsg::SiteSynchronization("a", "b"); }, "SiteSynchronization: a (b)"},
        {[] { EMsg::DownloadSuccess("a", "b"); }, "Download success: a (b)"},
        {[] { EMsg::DownloadError("a", "b"); }, "Download error: a (b)"},
        {[] { EMsg::NewCommandUsed(4, 0, 4294967295u); }, "NewCommandUsed 4 0 4294967295"},
        {[] { EMsg::ActionDebugMessage(18446744073709551615ull, "done"); },
         "ActionDebugMessage (action 18446744073709551615 ) done"},
        {[] { EMsg::NewActionSiteVersion(17, ConstManyVersionRef()); }, "New action site version 17"},
        {[&] { EMsg::NewActionSiteVersion(17, ConstManyVersionRef(zeros, zeros + 2)); },
         "New action site version 17"},
        {[&] { EMsg::NewActionSiteVersion(17, ConstManyVersionRef(parts, parts + 3)); },
         "New action site many version 1,2"},
        {[] { EMsg::EvaluationSuspend("", "f", 12); },
         "Evaluation stopped, saving site and file: <no site>, f, offset = 12"},
        {[] { EMsg::EvaluationSuspend("s", nullptr, 0); },
         "Evaluation stopped, saving site and file: s, <no file>, offset = 0"},
        {[] { EMsg::EvaluationResumeSkipSite(nullptr); }, "Evaluation resuming, skipping site: <no site>"},
        {[] { EMsg::EvaluationResumeSkipFile("f"); }, "Evaluation resuming, skipping file: f"},
        {[] { EMsg::EvaluationResumeAtSite("s"); }, "Evaluation resuming at site: s"},
        {[] { EMsg::EvaluationResumeAtFile(""); }, "Evaluation resuming at file: <no file>"},
        {[] { EMsg::EvaluationResumeSiteNotMarked("s"); },
         "Evaluation resume postponed, site not marked for evaluation: s"},
        {[] { EMsg::EvaluationResumeAtOffset(4096); }, "Evaluation resuming at 4096"},
        {[] { EMsg::EvaluationUnSideLinedFile(FileLocation("/d/site/Patches.zkm")); },
         "UnSideLined file: Patches.zkm"},
        {[] { EMsg::EvaluationSideLinedFile(FileLocation("/d/site/Patches.zkm")); },
         "SideLined file: /d/site/Patches.zkm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        unlink(m_file.c_str());
        row.event();
        EXPECT_EQ(Texts(), std::vector<std::string>{row.text});
    }
    unlink(m_file.c_str());
    EMsg::EvaluationFileTime("a", nullptr);
    EMsg::EvaluationFileTime(nullptr, "b");
    EXPECT_FALSE(PathExists(m_file));
}

TEST_F(EMsgTest, EachEventHasItsLevel) {
    struct Row {
        std::function<void()> event;
        uint32_t level;
    };
    const Row rows[] = {
        {EMsg::Starting, 1},
        {EMsg::MastheadLoadFailure, 2},
        {EMsg::SetStateRunning, 3},
        {[] { EMsg::RelaySelect("x"); }, 4},
        {EMsg::RegistrationFailed, 5},
        {[] { EMsg::EvaluationSideLinedFile(FileLocation("/f")); }, 5},
        {[] { EMsg::GatheringFromSite("s"); }, 9},
        {[] { EMsg::DebugMessage("x"); }, 10},
        {[] { EMsg::NewCommandUsed(1, 2, 3); }, 10},
        {[] { EMsg::EvaluationResumeAtOffset(1); }, 20},
        {EMsg::ConnectionEvent, 100},
        {[] { EMsg::VerboseMessage("x"); }, 1000},
        {[] { EMsg::EvaluationFileTime("a", "b"); }, 2000},
        // Every other event, so that none of them drifts to a neighbouring level.
        {EMsg::MinimumSystemRequirements, 1},
        {EMsg::HasRequiredPermissions, 1},
        {EMsg::MissingEngine, 1},
        {EMsg::IncompatibleEngine, 1},
        {EMsg::StorageCreationError, 1},
        {EMsg::FailedToLoadActionSite, 1},
        {EMsg::UnexpectedEvaluationException, 1},
        {EMsg::DiskFullError, 1},
        {EMsg::FilePermissionError, 1},
        {EMsg::UnexpectedError, 1},
        {EMsg::MissingRegistrationUrl, 1},
        {[] { EMsg::ErrorLoadingInspector("l"); }, 1},
        {[] { EMsg::IncompatibleInspector("l"); }, 1},
        {EMsg::MastheadIncompatible, 2},
        {EMsg::MastheadBadAssert, 2},
        {[] { EMsg::MastheadInvalidSignature(); }, 2},
        {[] { EMsg::MastheadNotRelevant(); }, 2},
        {EMsg::FormatError, 2},
        {EMsg::FileIOError, 2},
        {EMsg::ReplaceMastheadFailed, 2},
        {[] { EMsg::MessageLoadSiteFailed("s", URL()); }, 2},
        {[] { EMsg::FailedToLoadSite("s", URL()); }, 2},
        {[] { EMsg::MastheadNotRelevant("s", URL()); }, 2},
        {[] { EMsg::MastheadInvalidSignature("t"); }, 2},
        {EMsg::Pausing, 3},
        {EMsg::Resuming, 3},
        {[] { EMsg::SiteSynchronization("a", "b"); }, 3},
        {[] { EMsg::DownloadSuccess("a", "b"); }, 3},
        {[] { EMsg::DownloadError("a", "b"); }, 3},
        {[] { EMsg::RelaySelect("a", "b"); }, 4},
        {EMsg::Unregistered, 5},
        {[] { EMsg::PostReportError("t"); }, 5},
        {[] { EMsg::EvaluationUnSideLinedFile(FileLocation("/f")); }, 5},
        {[] { EMsg::UDPMessage("x"); }, 10},
        {[] { EMsg::DebugMessage("a", "b"); }, 10},
        {[] { EMsg::DebugMessage("a", FileLocation("/f")); }, 10},
        {[] { EMsg::ActionDebugMessage(1, "x"); }, 10},
        {[] { EMsg::NewActionSiteVersion(1, ConstManyVersionRef()); }, 10},
        {EMsg::EvaluationResumeNoSite, 20},
        {EMsg::EvaluationResumeNoFile, 20},
        {EMsg::ResetResumeState, 20},
        {[] { EMsg::EvaluationSuspend("s", "f", 1); }, 20},
        {[] { EMsg::EvaluationResumeSkipSite("s"); }, 20},
        {[] { EMsg::EvaluationResumeSkipFile("f"); }, 20},
        {[] { EMsg::EvaluationResumeAtSite("s"); }, 20},
        {[] { EMsg::EvaluationResumeAtFile("f"); }, 20},
        {[] { EMsg::EvaluationResumeSiteNotMarked("s"); }, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("row " + std::to_string(&row - rows) + ", level " + std::to_string(row.level));
        unlink(m_file.c_str());
        EMsg::ConfigureForTesting(row.level - 1, EMsg::cDefaultMaxSize, m_file.c_str());
        row.event();
        EXPECT_FALSE(PathExists(m_file));
        EMsg::ConfigureForTesting(row.level, EMsg::cDefaultMaxSize, m_file.c_str());
        row.event();
        EXPECT_EQ(Texts().size(), 1u);
    }
}

TEST_F(EMsgTest, TheRelayTraceIsCutAt1024Bytes) {
    DataReceiver& trace = HostSelectorLogDestination();
    std::string line(1500, 'r');
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    trace.Start();
    trace.Receive(ConstData(line.substr(0, 1000)));
    trace.Receive(ConstData(line.substr(1000)));
    trace.ReceiveEnd();
    trace.Start();
    trace.ReceiveEnd();  // nothing buffered: no event
    trace.Start();
    trace.Receive(ConstData("short"));
    trace.ReceiveEnd();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"VerboseMessage (RelaySelectLog: " + line.substr(0, 1024) + ")",
                                                 "VerboseMessage (RelaySelectLog: short)"}));
}

// Texts from a relay (its addresses, its names) may hold CR and LF; no event
// of them may start a line of its own, which would read as another event.
TEST_F(EMsgTest, TextsFromOutsideStayOnTheirEventsLine) {
    const char* forged = "relay\r\nThu, 05 Mar 2009 13:59:36 -0500: Starting client version 7.1.8.13\n";
    std::string flat = "relay  Thu, 05 Mar 2009 13:59:36 -0500: Starting client version 7.1.8.13 ";
    EMsg::RelaySelect("Setting control server", forged);
    EMsg::RelaySelect("Attempting to register via local relay to potential parent.", forged);
    EMsg::RelaySelect(forged);
    EMsg::DebugMessage(forged);
    DataReceiver& trace = HostSelectorLogDestination();
    trace.Start();
    trace.Receive(ConstData(forged));
    trace.ReceiveEnd();
    // User information in a URL is withheld, as in the day log.
    EMsg::DebugMessage("Relay", "http://user:secret@relay/");
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Relay Selection: Setting control server (" + flat + ")",
                           "Relay Selection: Attempting to register via local relay to potential parent. (" + flat +
                               ")",
                           "Relay Selection:  (" + flat + ")",
                           "DebugMessage (" + flat + ")",
                           "VerboseMessage (RelaySelectLog: " + flat + ")",
                           "DebugMessage Relay (http://***@relay/)",
                       }));
}

// A user who may write the file's directory could put a link there to make
// the agent append to a file of its choosing.
TEST_F(EMsgTest, NoLinkIsFollowedInADirectoryOthersMayWrite) {
    const std::string shared = m_dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string target = m_dir / "target";
    testsupport::WriteWholeFile(target, "precious\n");
    const std::string link = shared + "/emsg.log";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EMsg::ConfigureForTesting(1, EMsg::cDefaultMaxSize, link.c_str());
    EMsg::Starting();
    EXPECT_EQ(ReadWholeFile(target), "precious\n");

    // Nor does a FIFO put there hold the agent up.
    const std::string fifo = shared + "/fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EMsg::ConfigureForTesting(1, EMsg::cDefaultMaxSize, fifo.c_str());
    EMsg::Starting();
}

// In a directory only its owner may change, a link is the owner's own doing.
TEST_F(EMsgTest, ALinkInAPrivateDirectoryIsFollowed) {
    const std::string target = m_dir / "target";
    const std::string link = m_dir / "emsg.log";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EMsg::Starting();
    EXPECT_NE(ReadWholeFile(target).find("Starting client version"), std::string::npos);
}

// The settings come from the configuration file.
class EMsgSettingsTest : public EMsgTest {
protected:
    void SetUp() override {
        EMsgTest::SetUp();
        EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, nullptr);
    }

    // A configuration file with the given settings (name, value); a null
    // value leaves the setting out.
    void WriteSettings(const char* detail, const char* maxSize, const char* file) {
        std::string text;
        auto add = [&text](const char* name, const char* value) {
            if (!value) return;
            text += std::string("[Software\\Tavrel\\VornixClient\\Settings\\Client\\") + name + "]\nvalue = " +
                    value + "\n";
        };
        add("_ZIVClient_EMsg_Detail", detail);
        add("_ZIVClient_EMsg_MaxSize", maxSize);
        add("_ZIVClient_EMsg_File", file);
        testsupport::WriteWholeFile(m_config, text);
        ResetConfigurationForTesting();
    }

    std::string m_config = m_dir / "client.config";
    testconfig::ClientFileOverride m_clientFile{m_config};
};

TEST_F(EMsgSettingsTest, TheSettingsChooseDetailFileAndLimit) {
    WriteSettings("9", "100000", m_file.c_str());
    EMsg::SetLogDetail();
    EXPECT_EQ(EMsg::GetLogDetail(), 9u);
    EXPECT_FALSE(EMsg::GetUDPMessagesEnabled());
    EMsg::GatheringFromSite("actionsite");
    EMsg::DebugMessage("hidden");
    EXPECT_EQ(Texts(), std::vector<std::string>{"GatheringFromSite (actionsite)"});

    WriteSettings("10", "1", m_file.c_str());  // the file is past its new limit
    EMsg::SetLogDetail();
    EXPECT_TRUE(EMsg::GetUDPMessagesEnabled());
    EMsg::DebugMessage("too late");
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(EMsgSettingsTest, DetailZeroKeepsTheOldFileAndLimit) {
    WriteSettings("5", "1000", m_file.c_str());
    EMsg::SetLogDetail();
    const std::string other = m_dir / "other.log";
    WriteSettings("0", "0", other.c_str());
    EMsg::SetLogDetail();
    EXPECT_EQ(EMsg::GetLogDetail(), 0u);
    EMsg::Starting();
    EXPECT_FALSE(PathExists(m_file));
    EXPECT_FALSE(PathExists(other));

    // Raised again without a file setting: the name kept in memory applies.
    WriteSettings("5", nullptr, nullptr);
    EMsg::SetLogDetail();
    EMsg::Starting();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Starting client version 7.1.8.13"});
    EXPECT_FALSE(PathExists(other));
}

TEST_F(EMsgSettingsTest, AMissingDetailTurnsTheFileOff) {
    WriteSettings("5", nullptr, m_file.c_str());
    EMsg::SetLogDetail();
    WriteSettings(nullptr, nullptr, m_file.c_str());
    EMsg::SetLogDetail();
    EXPECT_EQ(EMsg::GetLogDetail(), 0u);
}

TEST_F(EMsgSettingsTest, AFileNameTooLongForItsBufferIsNotTaken) {
    WriteSettings("5", nullptr, m_file.c_str());
    EMsg::SetLogDetail();
    const std::string tooLong = m_dir.Path() + "/" + std::string(1022 - m_dir.Path().size(), 'n');
    ASSERT_EQ(tooLong.size(), 1023u);
    WriteSettings("5", nullptr, tooLong.c_str());
    EMsg::SetLogDetail();
    EMsg::Starting();
    EXPECT_EQ(Texts().size(), 1u);
}

// The longest name the buffer holds is taken (nested directories keep each
// part within the file system's limit).
TEST_F(EMsgSettingsTest, AFileNameOfTheLongestLengthIsTaken) {
    std::string path = m_dir.Path();
    constexpr size_t cLongest = 1022;
    constexpr size_t cPart = 200;
    while (path.size() + 1 + cPart + 1 + 1 < cLongest) {
        path += "/" + std::string(cPart, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    path += "/" + std::string(cLongest - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), cLongest);
    WriteSettings("5", nullptr, path.c_str());
    EMsg::SetLogDetail();
    EMsg::Starting();
    EXPECT_NE(ReadWholeFile(path).find("Starting client version 7.1.8.13"), std::string::npos);
}

// Values out of range are corrected with the limits of the settings and
// written back to the configuration file.
TEST_F(EMsgSettingsTest, OutOfRangeValuesAreCorrected) {
    WriteSettings("7", "2000000000", m_file.c_str());
    EMsg::SetLogDetail();
    const char* value = nullptr;
    ASSERT_TRUE(GetRegString(0, "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_EMsg_MaxSize",
                             "value", value));
    EXPECT_STREQ(value, "1073741824");
    WriteSettings("99999999999", nullptr, m_file.c_str());
    EMsg::SetLogDetail();
    EXPECT_EQ(EMsg::GetLogDetail(), 4294967295u);
}

}  // namespace
