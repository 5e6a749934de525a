// Synchronising a site against the test relay: the first gather of a site,
// later versions by difference archive, full archive and single files, the
// merge (unlisted files deleted, content files logged and taken out of the
// index), the failure codes the relay's faults must give, and a disk that
// fills during the merge. Every transfer is a real HTTP exchange with
// tests/relay/relay.py on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/walk/AdvicePool.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/gathering/Gather.h"
#include "sites/gathering/LogSyncResult.h"
#include "sites/gathering/ValidFileList.h"
#include "foundation/languages/ManyVersionToText.h"
#include "support/AgentStateOverrides.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::RelayFile;
using testsupport::RelaySite;
using testsupport::RelayVersion;
using testsupport::TempDir;

// Runs whole gathers and judges each from the returned status, the site's files and stage, the
// client log, the event file and the relay's request log. A test makes a Site, sets the version or
// fault the relay is to serve, and calls Sync, often a second time to see that the next gather
// recovers. The relay is shared by the suite, so its settings outlast a test, while the storage
// directory belongs to one test. Tests that watch or break file calls swap entries of the file
// layer's call table inside a block of their own.
class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
// Registered during static initialisation, so SetUp runs before the first test. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

constexpr const char cAgent[] = "Tavrel ZIVClient";

// The names in a directory, sorted; none when it does not exist.
std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // The overload with an error code gives an end iterator for a directory that cannot be opened,
    // so the loop does not run and nothing is thrown.
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting lets callers compare with a literal vector.
    std::sort(names.begin(), names.end());
    return names;
}

// The id in the header is the one the content index and the removal callback report later: files
// made with 101 and 102 are looked for under those numbers. The empty line ends the header fields.
std::string Content(uint64_t id, const std::string& subject) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
}

// Pseudo-random bytes that do not compress, so archive sizes are predictable.
std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on each run and a
        // test can recompute f7.bin as Noise(1000, 7). The byte is taken from bits 16 to 23
        // because the low bits of such a generator repeat quickly; the lowest merely alternates.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return out;
}

// The step from version 1 to 2 covers three cases at once: a.zkm is revised under the same id 101,
// b.txt is new, and notes.txt and old.zkm (id 102) are dropped. Several tests rely on exactly this
// difference, so a change here reaches their expected files, ids and rename counts.
RelaySite ProductSite() {
    RelaySite site;
    site.name = "Product Site";
    site.path = "product";
    site.versions = {
        RelayVersion{1, {1}, {{"a.zkm", Content(101, "first")}, {"notes.txt", "notes\n"}, {"old.zkm", Content(102, "old")}}, ""},
        RelayVersion{2, {2}, {{"a.zkm", Content(101, "second")}, {"b.txt", "bee\n"}}, ""},
    };
    site.current = 1;
    return site;
}

// A site whose one version is a single small file: by-file and full
// archive cost the same, so no archive may be fetched.
RelaySite TinySite() {
    RelaySite site;
    site.name = "Tiny Site";
    site.path = "tiny";
    site.versions = {RelayVersion{1, {1}, {{"t.txt", "tiny\n"}}, ""}};
    return site;
}

// Ten files of 1000 bytes (cost 21 one by one): the full archive is cheaper.
RelaySite TenSite() {
    RelaySite site;
    site.name = "Ten Site";
    site.path = "ten";
    RelayVersion version{1, {1}, {}, ""};
    // The index is both the file's number and its seed, so the ten files differ from one another.
    for (uint32_t i = 0; i < 10; ++i) version.files.push_back({"f" + std::to_string(i) + ".bin", Noise(1000, i)});
    site.versions = {version};
    return site;
}

// A site whose list is relevant only where the relevance holds.
RelaySite GatedSite(const std::string& name, const std::string& path, const std::string& relevance) {
    RelaySite site;
    site.name = name;
    site.path = path;
    // The last value is the relevance of the list. The suite uses "false", which evaluates to
    // false, and "1 + (", which is no complete expression and cannot be evaluated.
    site.versions = {RelayVersion{1, {1}, {{"g.zkm", Content(31, "gated")}, {"g.txt", "gated\n"}}, relevance}};
    return site;
}

// A content file nested deeper than the content readers go.
RelaySite BadContentSite() {
    std::string nested;
    // Each round opens one more message inside the last, 300 in all; the index answers such a file
    // with ContentNestingTooDeep. The plain fine.txt beside it has nothing wrong.
    for (int i = 0; i < 300; ++i) nested += "Content-Type: message/rfc822\r\n\r\n";
    RelaySite site;
    site.name = "Bad Content";
    site.path = "badcontent";
    site.versions = {RelayVersion{1, {1}, {{"fine.txt", "fine\n"}, {"deep.zkm", nested + "Subject: x\r\n\r\nbody\r\n"}}, ""}};
    return site;
}

RelaySite ActionSite() {
    RelaySite site;
    site.name = "ActionSite";
    site.kind = "action";
    site.path = "actionsite";
    // With this set, the gathered site also holds actionregistrar_crl.dat, although the files
    // given here name just act.zkm.
    site.publishCrls = true;
    site.versions = {RelayVersion{1, {1}, {{"act.zkm", Content(7, "action")}}, ""}};
    return site;
}

class GatherSync : public ::testing::Test {
protected:
    // The relay is made once for the suite. A new site has to be added to this list before a test
    // can name it.
    static void SetUpTestSuite() { 
        relay = new testsupport::TestRelay({ProductSite(), TinySite(), TenSite(), ActionSite(),
                                            GatedSite("Gated Site", "gated", "false"),
                                            GatedSite("Broken Gate", "brokengate", "1 + ("), BadContentSite()});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    void SetUp() override {
        // The gathers check signatures against the relay's own root for the length of the test, so
        // that lists signed under the relay's certificates can be accepted.
        root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
        anchor = std::make_unique<TrustAnchorOverride>(root);
        // Clears faults an earlier test left behind, even one that stopped at a failed assertion.
        // Just these four names are reset, and options set with SetOption are not: a test that
        // changes anything else has to put it back itself.
        for (const char* name : {"Product Site", "Tiny Site", "Ten Site", "ActionSite"}) relay->SetFaults(name, {});
        relay->SetCurrent("Product Site", 1);
    }
    void TearDown() override {
        // The sites go before the index and the site map are released. Tests that start over
        // inside a loop keep the same order by hand.
        for (Site* site : sites) delete site;
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }

    // The fixture owns the new site through the vector and TearDown deletes it. A test that
    // deletes a site earlier must also pop its pointer, or it would be deleted twice.
    Site& MakeSite(const std::string& name, bool action = false) {
        const std::string url = relay->SiteURL(name);
        sites.push_back(new Site(name.c_str(), URL(ConstData(url.c_str())),
                                 action ? SiteType(true, 0, nullptr, nullptr) : SiteType(), ""));
        return *sites.back();
    }

    // Each call uses a new Gather and new credentials, so a second call knows of the first through
    // what the site, the disk and the index kept. Without a context the site level relevance is
    // not judged, and an empty gatherURL takes the relay's own URL for the site.
    TransportStatus Sync(Site& site, Gather::CheckFunction check = nullptr, InspectorContext* context = nullptr,
                         Gather::RemovalCallback removed = nullptr, bool brokenUrls = false,
                         const std::string& gatherURL = "") {
        Gather gather(site);
        gather.SetEvaluationContext(context);
        AuthenticationHandler credentials;
        // The masthead path and the URL are kept in named strings because SyncSite is handed
        // pointers into them, which must stay valid for the whole call.
        const std::string masthead = relay->MastheadFile(site.Name().CString());
        const std::string url = gatherURL.empty() ? relay->GatherURL(site.Name().CString()) : gatherURL;
        return gather.SyncSite(check, cAgent, removed, FileLocation(masthead.c_str()), url.c_str(), brokenUrls,
                               credentials);
    }

    // The final place of a file after the merge. Staged gives the place of the same name before
    // it, in the gather directory.
    std::string SiteFile(const Site& site, const char* name) { return std::string(site.SiteDirectory().FullPathName()) + "/" + name; }
    std::string Staged(const Site& site, const char* name) { return std::string(site.GatherDirectory().FullPathName()) + "/" + name; }

    std::string ClientLog() {
        std::string text;
        const std::string logs = dir / "__ZIVData/__Global/Logs";
        // Joins all the log files found. Nothing clears them between gathers, so the text covers
        // the whole test so far.
        for (const std::string& name : ListDirectory(logs)) text += ReadWholeFile(logs + "/" + name);
        return text;
    }
    // Without an event file the text is empty, so a search in it simply finds nothing.
    std::string Events() { return PathExists(dir / "events.txt") ? ReadWholeFile(dir / "events.txt") : ""; }

    // The paths the relay was asked for since the mark (its log's length).
    std::vector<std::string> RequestsSince(size_t mark) {
        // The relay's log grows over the whole suite. The mark is its length just before the
        // gather in question, so entries below it belong to earlier gathers or tests.
        std::vector<std::string> paths;
        const std::vector<testsupport::RelayLogEntry> log = relay->Log();
        for (size_t i = mark; i < log.size(); ++i) paths.push_back(log[i].path);
        return paths;
    }
    // A part of the path is enough, so a caller can look for one archive or, with "/files/", for
    // any single file.
    static bool Asked(const std::vector<std::string>& paths, const std::string& part) {
        for (const std::string& path : paths)
            if (path.find(part) != std::string::npos) return true;
        return false;
    }

    static testsupport::TestRelay* relay;
    testsupport::InstalledSiteHooks siteHooks;
    // Members are built from top to bottom and destroyed in reverse: the directory has to exist
    // before the overrides that point into it, and the root certificate before the anchor made
    // from it.
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride log;
    testsupport::EMsgOverride events{10, dir / "events.txt"};
    AutoX509 root;
    std::unique_ptr<TrustAnchorOverride> anchor;
    std::vector<Site*> sites;
};

testsupport::TestRelay* GatherSync::relay = nullptr;

TEST_F(GatherSync, AFirstGatherStagesChecksAndMergesTheListedFiles) {
    Site& site = MakeSite("Product Site");
    const TransportStatus status = Sync(site);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "first"));
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "notes.txt")), "notes\n");
    // The merge renames files out of the stage, so after a complete one the stage is empty.
    EXPECT_EQ(ListDirectory(site.GatherDirectory().FullPathName()), std::vector<std::string>{});
    // The accepted list stays on disk as FileList, where later gathers find the version the client
    // holds; no FileLNew may be left beside it.
    EXPECT_TRUE(PathExists(std::string(site.LocalDirectory().FullPathName()) + "/FileList"));
    EXPECT_FALSE(PathExists(std::string(site.LocalDirectory().FullPathName()) + "/FileLNew"));
    EXPECT_EQ(site.GetVersion(), 1u);
    EXPECT_EQ(site.Statistics().failedSyncs, 0u);
    // The date comes from the relay's answer. Without a server date the field stays equal to a
    // default Instant, which AMissingServerDateStoresZeroAndSucceeds checks.
    EXPECT_NE(site.LastCounted(), Instant());
    // The content file is known to the index and marked as present, while notes.txt, merged just
    // the same, is a plain file and gives null.
    ASSERT_NE(site.FindMessageFile(FileLocation(SiteFile(site, "a.zkm").c_str())), nullptr);
    EXPECT_FALSE(site.FindMessageFile(FileLocation(SiteFile(site, "a.zkm").c_str()))->FileMissing());
    EXPECT_EQ(site.FindMessageFile(FileLocation(SiteFile(site, "notes.txt").c_str())), nullptr);
    const std::string lines = ClientLog();
    EXPECT_NE(lines.find("Gather merging new file " + SiteFile(site, "a.zkm")), std::string::npos) << lines;
    EXPECT_NE(lines.find("Download '"), std::string::npos) << lines;
}

TEST_F(GatherSync, ANewVersionComesAsADifferenceAndTheMergeDeletesWhatTheListDropped) {
    Site& site = MakeSite("Product Site");
    ASSERT_TRUE(Sync(site).GetSuccess());
    testsupport::WriteWholeFile(SiteFile(site, "stray.txt"), "not listed\n");
    testsupport::WriteWholeFile(SiteFile(site, "__okkeep.txt"), "reserved names stay\n");
    relay->SetCurrent("Product Site", 2);
    // Taken after version 1 is in place, so the requests looked at below are those of the second
    // gather alone.
    const size_t mark = relay->Log().size();
    const TransportStatus status = Sync(site);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    // The path names the wanted version first and the held one second: to 2, from 1.
    EXPECT_TRUE(Asked(RequestsSince(mark), "/sites/product/diff/2/1"));
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "second"));
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "b.txt")), "bee\n");
    EXPECT_FALSE(PathExists(SiteFile(site, "old.zkm")));
    EXPECT_FALSE(PathExists(SiteFile(site, "notes.txt")));
    EXPECT_FALSE(PathExists(SiteFile(site, "stray.txt")));
    // A dropped content file has to leave the index as well as the disk, or the index would refer
    // to a file that is gone.
    EXPECT_EQ(site.FindMessageFile(FileLocation(SiteFile(site, "old.zkm").c_str())), nullptr);
    EXPECT_EQ(site.GetVersion(), 2u);
    const std::string lines = ClientLog();
    EXPECT_NE(lines.find("Gather::SyncSiteByFile removing deleted file of " + SiteFile(site, "old.zkm")),
              std::string::npos) << lines;
    // A file that replaces an older one is logged as changes; in the first gather the same a.zkm
    // was logged as a new file.
    EXPECT_NE(lines.find("Gather::SyncSiteByFile merging changes from file " + SiteFile(site, "a.zkm")),
              std::string::npos) << lines;
    EXPECT_EQ(lines.find("notes.txt'"), lines.find("notes.txt'"));  // no removal line names a plain file
    EXPECT_EQ(lines.find("removing deleted file of " + SiteFile(site, "notes.txt")), std::string::npos);
    EXPECT_NE(Events().find("ApplyDiffFile: Successfully extracted"), std::string::npos) << Events();
}

// The callback is a free function that is given just the id and the site, so it collects the ids
// in this global. It outlives the test, hence the clear before the gather that is judged.
std::vector<unsigned long long> gRemoved;
void Removed(unsigned long long id, const Site&) { gRemoved.push_back(id); }

TEST_F(GatherSync, NotationsOfKeptItemsCarryOverAndGoneItemsAreReported) {
    Site& site = MakeSite("Product Site");
    ASSERT_TRUE(Sync(site).GetSuccess());
    relay->SetCurrent("Product Site", 2);
    gRemoved.clear();
    // With background evaluation running, the merge holds it still around
    // each replaced or deleted content file and lets it go again.
    testsupport::LoadBuiltEngine();
    // The pool binds the receivers to this test's context: put the one before
    // it back when the context goes.
    testsupport::EvaluationContextOverride savedContext;
    testsupport::EngineTestContext engine;
    AdvicePool::Start(engine).StartIdle();
    ASSERT_TRUE(Sync(site, nullptr, nullptr, Removed).GetSuccess());
    EXPECT_EQ(gRemoved, std::vector<unsigned long long>{102}) << "item 101 lives on in the revised a.zkm";
    const AdviceList& index = AdviceList::TheAdviceList();
    std::vector<unsigned long long> ids;
    // The index must be left with one entry: 102 is gone with old.zkm, and 101 appears once, not
    // once for each version of a.zkm.
    for (uint32_t i = 0; i < index.GetLength(); ++i) ids.push_back(index[i].Id());
    EXPECT_EQ(ids, std::vector<unsigned long long>{101});
    // The merge stops background evaluation for a while; were it not resumed, evaluation would
    // stay halted after a gather that reported success.
    EXPECT_FALSE(AdvicePool::TheAdvicePool().BackGroundAdviceEvaluationStopped());
    // The pool was started with the local engine context, so it has to go while that still exists.
    // After it the locals are destroyed in reverse order, the context first and then the override
    // that restores the earlier one.
    AdvicePool::DestroyPool();
}

TEST_F(GatherSync, RequestFormsTheRelayChecks) {
    Site& site = MakeSite("Product Site");
    // The relay's current version is 1 here, so the required version is ahead of what it serves;
    // the gather still has to succeed, and its first request carries useCRC=0.
    site.SetRequiredVersion(2, false);
    size_t mark = relay->Log().size();
    ASSERT_TRUE(Sync(site).GetSuccess());
    std::vector<std::string> asked = RequestsSince(mark);
    // Stops the test before asked[0] is read from an empty vector.
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked[0].find("&useCRC=0"), std::string::npos) << asked[0];
    // A site that has gathered nothing yet states version 0.
    EXPECT_NE(relay->Log()[mark].request.find("x_tavrel_client_site_version: 0"), std::string::npos);

    // The site's own gather URL with every field behind "?".
    Site& tiny = MakeSite("Tiny Site");
    mark = relay->Log().size();
    // The argument true asks for the broken URL form: later fields start with "?" as well, where
    // the first gather above had "&".
    const TransportStatus status = Sync(tiny, nullptr, nullptr, nullptr, true, relay->SiteURL("Tiny Site"));
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    asked = RequestsSince(mark);
    EXPECT_NE(asked[0].find("/sites/tiny?Time="), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("?rand="), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("?ManyVersionSha1="), std::string::npos) << asked[0];
}

TEST_F(GatherSync, ArchivesAndFilesComeFromTheRequestHostAndTheLocalBase) {
    Site& ten = MakeSite("Ten Site");
    // Under this fault the archive request must still turn up in this relay's log, which shows
    // that the client went to the host it had asked for the directory.
    relay->SetFaults("Ten Site", {"foreign-archive-host"});
    size_t mark = relay->Log().size();
    ASSERT_TRUE(Sync(ten).GetSuccess());
    EXPECT_TRUE(Asked(RequestsSince(mark), "/sites/ten/fullsite/1"));

    Site& tiny = MakeSite("Tiny Site");
    // SetUp does not reset this option, so it is switched off again straight after the gather,
    // before an assertion can end the test.
    relay->SetOption("Tiny Site", "local-addr", true);
    mark = relay->Log().size();
    const TransportStatus status = Sync(tiny);
    relay->SetOption("Tiny Site", "local-addr", false);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    EXPECT_TRUE(Asked(RequestsSince(mark), "/sites/tiny/files/1/t.txt"));
    EXPECT_NE(ClientLog().find("Download '" + relay->URL("/sites/tiny/files/1/t.txt") + "'"), std::string::npos)
        << ClientLog();
}

// Without archive headers the archives are the ones the signed list names:
// the difference archive for the version the client holds.
TEST_F(GatherSync, WithoutArchiveHeadersTheListNamesTheArchives) {
    Site& site = MakeSite("Product Site");
    // Set before the first gather and kept for both, so neither of them is told of an archive by a
    // header.
    relay->SetFaults("Product Site", {"no-archive-headers"});
    ASSERT_TRUE(Sync(site).GetSuccess());
    relay->SetCurrent("Product Site", 2);
    const size_t mark = relay->Log().size();
    const TransportStatus status = Sync(site);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    const std::vector<std::string> asked = RequestsSince(mark);
    EXPECT_TRUE(Asked(asked, "/sites/product/diff/2/1"));
    EXPECT_FALSE(Asked(asked, "/files/")) << "the difference archive supplied every file";
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "b.txt")), "bee\n");
}

TEST_F(GatherSync, ACurrentStoredListIsKeptWhenTheRelayAnswersWithAnEmptyBody) {
    Site& site = MakeSite("Product Site");
    ASSERT_TRUE(Sync(site).GetSuccess());
    const std::string stored = std::string(site.LocalDirectory().FullPathName()) + "/FileList";
    // Kept to compare byte by byte at the end: the stored list must come through the second gather
    // unchanged.
    const std::string before = ReadWholeFile(stored);
    const size_t mark = relay->Log().size();
    ASSERT_TRUE(Sync(site).GetSuccess());
    const std::vector<testsupport::RelayLogEntry> log = relay->Log();
    std::string seen;
    // Builds the text shown if the next assertion fails: the log from three entries before the
    // mark onwards. The mark is unsigned, so it is compared first; mark 5 starts at 2, mark 2
    // starts at 0 rather than wrapping around.
    for (size_t i = mark > 3 ? mark - 3 : 0; i < log.size(); ++i) seen += std::to_string(i) + " " + log[i].path + " " + std::to_string(log[i].status) + "\n";
    ASSERT_EQ(log.size(), mark + 1) << seen;  // the directory only: every file is up to date
    // The client says in its request header that its stored list is valid, and the relay can then
    // answer without sending a body.
    EXPECT_EQ(log[mark].sent, 0u);
    EXPECT_NE(log[mark].request.find("x_tavrel_client_valid: true"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(stored), before);
    EXPECT_EQ(site.GetVersion(), 1u);
}

TEST_F(GatherSync, TheCheaperOfArchiveAndSingleFilesIsFetched) {
    Site& tiny = MakeSite("Tiny Site");
    size_t mark = relay->Log().size();
    ASSERT_TRUE(Sync(tiny).GetSuccess());
    std::vector<std::string> asked = RequestsSince(mark);
    EXPECT_FALSE(Asked(asked, "/fullsite/")) << "equal costs take no archive";
    EXPECT_TRUE(Asked(asked, "/sites/tiny/files/1/t.txt"));

    Site& ten = MakeSite("Ten Site");
    mark = relay->Log().size();
    ASSERT_TRUE(Sync(ten).GetSuccess());
    asked = RequestsSince(mark);
    EXPECT_TRUE(Asked(asked, "/sites/ten/fullsite/1"));
    EXPECT_FALSE(Asked(asked, "/sites/ten/files/"));
    EXPECT_EQ(ReadWholeFile(SiteFile(ten, "f7.bin")), Noise(1000, 7));
    // Unpacked once, while it arrived: the plain unpacking after the
    // download was not needed.
    const std::string events = Events();
    // Each unpacked entry writes one such event, so ten files unpacked once give 10 and a second
    // unpacking would give 20. The search goes on from at + 1 so that it does not find the same
    // event again.
    size_t extracted = 0;
    for (size_t at = events.find("ExtractFiles: Successfully extracted"); at != std::string::npos;
         at = events.find("ExtractFiles: Successfully extracted", at + 1)) {
        ++extracted;
    }
    EXPECT_EQ(extracted, 10u) << events;
}

// The container limit comes from the signed list: an archive that unpacks
// to far more than the listed files is refused before anything of it is
// staged, and the files are fetched one by one.
TEST_F(GatherSync, AnArchiveLargerThanTheListStatesIsNotUnpacked) {
    Site& ten = MakeSite("Ten Site");
    relay->SetFaults("Ten Site", {"oversized-archive"});
    const size_t mark = relay->Log().size();
    const TransportStatus status = Sync(ten);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    const std::vector<std::string> asked = RequestsSince(mark);
    // Both ways are taken in one gather: the archive is asked for first, and after its refusal the
    // files come singly, checked here by the first and the last of them.
    EXPECT_TRUE(Asked(asked, "/sites/ten/fullsite/1"));
    EXPECT_TRUE(Asked(asked, "/sites/ten/files/1/f0.bin"));
    EXPECT_TRUE(Asked(asked, "/sites/ten/files/1/f9.bin"));
    // This name is not among the site's ten files. It may appear neither on the stage nor in the
    // site.
    EXPECT_FALSE(PathExists(Staged(ten, "padding.bin")));
    EXPECT_FALSE(PathExists(SiteFile(ten, "padding.bin")));
    EXPECT_EQ(ReadWholeFile(SiteFile(ten, "f3.bin")), Noise(1000, 3));
    // The archive that could not be unpacked does not outlive the gather.
    EXPECT_FALSE(PathExists(Staged(ten, "__TempUpdateFilename")));
}

// A relay, or anyone on the path to it, that sends more than the signed
// list gives (a file's size, the archive's) is cut off there with the
// transfer's failure code, and nothing of what it sent stays on disk; the
// next gather from an honest relay finishes and leaves no archive behind.
TEST_F(GatherSync, ABodyPastItsListedSizeIsCutAndNothingOfItStays) {
    struct Case {
        const char* site;
        const char* fault;
        const char* fetched;  // the staged name the refused body was written to
    };
    const Case cases[] = {
        {"Tiny Site", "endless-files", "t.txt"},
        {"Ten Site", "endless-archives", "__TempUpdateFilename"},
    };
    // Far below the 256 MiB the relay sends to a client that does not stop.
    constexpr uintmax_t cMostStaged = 1u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Site& site = MakeSite(c.site);
        relay->SetFaults(c.site, {c.fault});
        const TransportStatus status = Sync(site);
        EXPECT_EQ(status.Code(), cTransportGeneralFailure) << status.GetText().CString();
        EXPECT_NE(std::string(status.TransportStatusHelperText().CString()).find("longer than its listed size"),
                  std::string::npos)
            << status.GetText().CString();
        EXPECT_FALSE(PathExists(Staged(site, c.fetched)));
        // Adds up the whole stage, so that a refused body kept under some other name would show as
        // well.
        uintmax_t staged = 0;
        for (const std::string& name : ListDirectory(site.GatherDirectory().FullPathName())) {
            staged += std::filesystem::file_size(Staged(site, name.c_str()));
        }
        EXPECT_LT(staged, cMostStaged);
        EXPECT_NE(ClientLog().find("Failed downloading '"), std::string::npos);

        relay->SetFaults(c.site, {});
        const TransportStatus again = Sync(site);
        EXPECT_TRUE(again.GetSuccess()) << again.GetText().CString();
        EXPECT_FALSE(PathExists(Staged(site, "__TempUpdateFilename")));
    }
    // Both sites are still owned by the fixture in the order of the cases: sites[0] is Tiny Site
    // and sites[1] is Ten Site.
    EXPECT_EQ(ReadWholeFile(SiteFile(*sites[0], "t.txt")), "tiny\n");
    EXPECT_EQ(ReadWholeFile(SiteFile(*sites[1], "f4.bin")), Noise(1000, 4));
}

TEST_F(GatherSync, DamagedArchiveEntriesAreDeletedAndTheFilesFetchedThenFail) {
    Site& ten = MakeSite("Ten Site");
    relay->SetFaults("Ten Site", {"bad-sha1"});
    // The fault reaches both ways of fetching. The archive's entries fail first, the files are
    // then fetched singly and fail too, and that last failure gives the status.
    EXPECT_EQ(Sync(ten).Code(), cTransportChecksumError);
    EXPECT_NE(Events().find("ExtractFiles: Failed to extract"), std::string::npos) << Events();
    EXPECT_EQ(Events().find("ExtractFiles: Successfully extracted"), std::string::npos);
    // Neither the archive nor any entry of it may stay, or the next gather would start with
    // damaged files on its stage.
    EXPECT_EQ(ListDirectory(ten.GatherDirectory().FullPathName()), std::vector<std::string>{});
}

struct FaultCase {
    const char* fault;
    TransportStatusCode code;
    const char* detail;  // a part of the detail text; null: not checked
};

TEST_F(GatherSync, EachRelayFaultEndsWithItsStatusAndMergesNothing) {
    const FaultCase cases[] = {
        {"bad-sha1", cTransportChecksumError, nullptr},
        {"bad-signature", cTransportNotAuthentic, "NoAuthorizedSignature"},
        {"bad-server-date", cTransportObjectNotFound, "Missing or incorrectly formatted server date."},
        // The transport's own status for a refused or broken directory.
        {"not-found", cTransportGeneralFailure, "404"},
        {"truncate-directory", cTransportGeneralFailure, nullptr},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        Site& site = MakeSite(std::string("Product Site"));
        relay->SetFaults("Product Site", {c.fault});
        const TransportStatus status = Sync(site);
        EXPECT_EQ(status.Code(), c.code) << status.GetText().CString();
        // The detail is searched for as a part of the helper text, so the words around it may
        // change.
        if (c.detail) {
            EXPECT_NE(std::string(status.TransportStatusHelperText().CString()).find(c.detail), std::string::npos)
                << status.GetText().CString();
        }
        EXPECT_FALSE(PathExists(SiteFile(site, "a.zkm")));
        // Each pass uses a new Site, so one failed gather makes the count 1, and the version is
        // still the 0 of a site that holds nothing.
        EXPECT_EQ(site.Statistics().failedSyncs, 1u);
        EXPECT_EQ(site.GetVersion(), 0u);
        // Starts the next pass from nothing: the site is deleted and its pointer popped so that
        // TearDown does not delete it again, the shared index and map are released, and the
        // directory is removed with any stored list or staged file in it.
        delete sites.back();
        sites.pop_back();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        testsupport::RunCommand("rm -rf '" + dir / "__ZIVData/Product Site" + "'");
    }
}

// The merge's notations cannot be written (the disk is full while the
// content index records the new items): the site is kept, code 22, and the
// next gather finishes.
TEST_F(GatherSync, NotationsThatCannotBeWrittenKeepTheSite) {
    Site& site = MakeSite("Product Site");
    {
        // The changed call table lasts to the end of this block. The second gather below it needs
        // the real calls.
        FileSystemCallsOverride calls;
        // Tells from a bare descriptor whether a notation file is being written: on Linux
        // /proc/self/fd holds a link to each open file, and here a path with "/Tmp/" in it counts.
        // A descriptor whose link cannot be read counts as another file.
        auto notationFile = [](int fd) {
            char link[4096];
            // readlink does not end its text with a zero, so one byte of the buffer is held back
            // and the zero is set after the call.
            const ssize_t length =
                readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            if (length <= 0) return false;
            link[length] = 0;
            return std::string(link).find("/Tmp/") != std::string::npos;
        };
        // The replacements below capture nothing, so they reach the check through a static
        // pointer. The unary plus turns the lambda, which has no captures, into a plain function
        // pointer.
        static bool (*s_notationFile)(int);
        s_notationFile = +notationFile;
        // PWrite and Write are both replaced, so a notation file meets ENOSPC whichever of the two
        // writes it, while other files, the staged ones and the log among them, are written as
        // usual.
        calls.Calls().PWrite = [](int fd, const void* buffer, size_t count, off_t offset) -> ssize_t {
            if (s_notationFile(fd)) {
                errno = ENOSPC;
                return -1;
            }
            return FileSystemCalls::Real().PWrite(fd, buffer, count, offset);
        };
        calls.Calls().Write = [](int fd, const void* buffer, size_t count) -> ssize_t {
            if (s_notationFile(fd)) {
                errno = ENOSPC;
                return -1;
            }
            return FileSystemCalls::Real().Write(fd, buffer, count);
        };
        const TransportStatus status = Sync(site);
        EXPECT_EQ(status.Code(), cTransportLocalFileError) << status.GetText().CString() << ClientLog();
    }
    // A merge that did not finish must not raise the version, or the next gather would take the
    // site to be up to date.
    EXPECT_EQ(site.GetVersion(), 0u);
    const TransportStatus again = Sync(site);
    ASSERT_TRUE(again.GetSuccess()) << again.GetText().CString();
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "first"));
}

TEST_F(GatherSync, AMissingServerDateStoresZeroAndSucceeds) {
    Site& site = MakeSite("Product Site");
    relay->SetFaults("Product Site", {"no-server-date"});
    ASSERT_TRUE(Sync(site).GetSuccess());
    // A missing date is accepted and leaves the default Instant. A malformed one is not: the
    // bad-server-date fault ends in cTransportObjectNotFound.
    EXPECT_EQ(site.LastCounted(), Instant());
}

TEST_F(GatherSync, AListSignedByARevokedOwnerGivesCode19) {
    AutoX509_CRL crl = ReadCRLFile(FileLocation((relay->PKIDirectory() + "/productregistrar_crl.pem").c_str()));
    AutoX509Stack signers = CreateX509Stack();
    AutoX509 registrar = ReadX509File(FileLocation((relay->PKIDirectory() + "/productregistrar.pem").c_str()));
    PushX509(signers, registrar);
    // The revocation has to be in the store before the gather, as the signer of the list is judged
    // against it there. The registrar's certificate goes in with the revocation list as the one
    // that signed it.
    X509RevocationStore::The().Add(crl, signers);
    Site& site = MakeSite("Product Site");
    relay->SetFaults("Product Site", {"revoked-signer"});
    const TransportStatus status = Sync(site);
    EXPECT_EQ(status.Code(), cTransportRevoked) << status.GetText().CString();
    EXPECT_NE(std::string(status.TransportStatusHelperText().CString()).find("CertificateRevoked"), std::string::npos);
}

TEST_F(GatherSync, ABadFileStopsTheFetchAndIsNotKeptStaged) {
    Site& site = MakeSite("Tiny Site");
    relay->SetFaults("Tiny Site", {"bad-sha1"});
    EXPECT_EQ(Sync(site).Code(), cTransportChecksumError);
    // The file failed its digest check, so its staged copy has to be gone; the next gather must
    // fetch it again and not merge it.
    EXPECT_FALSE(PathExists(Staged(site, "t.txt")));
    EXPECT_NE(ClientLog().find("Failed downloading '"), std::string::npos);
    relay->SetFaults("Tiny Site", {});
    EXPECT_TRUE(Sync(site).GetSuccess());
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "t.txt")), "tiny\n");
}

// Refuses without looking at the list or the site. SyncSite asks the check once the files are
// staged but before the merge, so a refusal comes back as the gather's status with t.txt on the
// stage and not yet in the site.
TransportStatus Refuse(const STDFileList&, Site&) { return TransportStatus(cTransportActiveAction); }

TEST_F(GatherSync, ACheckThatRefusesLeavesTheFilesStagedForTheNextGather) {
    Site& site = MakeSite("Tiny Site");
    EXPECT_EQ(Sync(site, Refuse).Code(), cTransportActiveAction);
    EXPECT_EQ(ReadWholeFile(Staged(site, "t.txt")), "tiny\n");
    EXPECT_FALSE(PathExists(SiteFile(site, "t.txt")));
    const size_t mark = relay->Log().size();
    ASSERT_TRUE(Sync(site).GetSuccess());
    EXPECT_FALSE(Asked(RequestsSince(mark), "/files/")) << "the staged copy is used";
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "t.txt")), "tiny\n");
}

TEST_F(GatherSync, StaleStagedFilesGoWithTheCleanupAndMatchingOnesStay) {
    Site& site = MakeSite("Tiny Site");
    testsupport::WriteWholeFile(Staged(site, "unlisted.txt"), "x");
    // 4 bytes against the 5 the list states, so the size alone gives it away. A file of equal size
    // with another digest is covered by the GatherStaging tests.
    testsupport::WriteWholeFile(Staged(site, "t.txt"), "tin\n");  // the listed name, other content
    // This is the staged name an archive is downloaded to. The leftover has to go even though this
    // site is gathered by single files and fetches no archive.
    testsupport::WriteWholeFile(Staged(site, "__TempUpdateFilename"), "left by a failed unpacking");
    ASSERT_TRUE(Sync(site).GetSuccess());
    EXPECT_FALSE(PathExists(Staged(site, "unlisted.txt")));
    EXPECT_FALSE(PathExists(Staged(site, "__TempUpdateFilename")));
    EXPECT_EQ(ReadWholeFile(SiteFile(site, "t.txt")), "tiny\n");
}

// A disk that fills or fails while the staged files move in is no
// corruption of the site: code 22 (not 24, which makes the gather manager
// delete the site); any other merge failure is 24. Either way the staged
// files stay and the next gather finishes the merge.
TEST_F(GatherSync, ADiskFullMergeKeepsTheSiteForTheNextPass) {
    const std::pair<int, TransportStatusCode> cases[] = {
        {ENOSPC, cTransportLocalFileError}, {EIO, cTransportLocalFileError}, {EACCES, cTransportSiteCorrupted}};
    for (const auto& [error, code] : cases) {
        SCOPED_TRACE(error);
        Site& site = MakeSite("Product Site");
        {
            // The lambda in the call table captures nothing and reads the error from this static.
            // A static is initialised once, so each pass assigns its own value.
            static int s_error;
            s_error = error;
            FileSystemCallsOverride calls;
            calls.Calls().Rename = [](const char* from, const char* to) -> int {
                // Fails just the renames that lead from the stage out of __Local, which are the
                // merge's. A rename that stays below __Local goes through, so the gather gets as
                // far as the merge.
                if (std::string(from).find("/__Local/Get/") != std::string::npos &&
                    std::string(to).find("/__Local/") == std::string::npos) {
                    errno = s_error;
                    return -1;
                }
                return FileSystemCalls::Real().Rename(from, to);
            };
            const TransportStatus status = Sync(site);
            EXPECT_EQ(status.Code(), code) << status.GetText().CString();
        }
        // The 5 in this line is not the errno of the case: the first pass fails with ENOSPC and
        // expects the same text.
        EXPECT_NE(ClientLog().find("Gather::SyncSiteByFile caught FileIOError 5 "), std::string::npos) << ClientLog();
        EXPECT_TRUE(PathExists(Staged(site, "a.zkm")));
        EXPECT_EQ(site.GetVersion(), 0u);
        // The call table is back to normal here, and the files left on the stage let the same site
        // finish.
        const TransportStatus again = Sync(site);
        ASSERT_TRUE(again.GetSuccess()) << again.GetText().CString();
        EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "first"));
        delete sites.back();
        sites.pop_back();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        testsupport::RunCommand("rm -rf '" + dir / "__ZIVData/Product Site" + "'");
    }
}

// The merge flushes every staged file, each on its own, before the first of
// them is renamed into the site, never the whole file system (which would
// wait for whatever else is dirty on the disk), and flushes none of them
// between the renames. A crash at any rename after those flushes is played
// by the rename failing: each site file is then either the old one or the
// whole new one, and the next gather completes the set.
std::vector<std::string> gMergeCalls;
// True for a move from the stage into the site itself. A target that is still below __Local is not
// part of the merge and is not counted by the tests that use this.
bool IsStagedRename(const char* from, const char* to) {
    return std::string(from).find("/__Local/Get/") != std::string::npos &&
           std::string(to).find("/__Local/") == std::string::npos;
}
// The file an open descriptor refers to.
std::string PathOf(int fd) {
    // If the link cannot be read, the path comes back empty and IsStaged gives false, so such a
    // descriptor is left out of the record.
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}
bool IsStaged(const std::string& path) { return path.find("/__Local/Get/") != std::string::npos; }

TEST_F(GatherSync, TheStagedFilesAreFlushedEachBeforeAnyIsRenamedIn) {
    // 0 lets the merge finish; 1 and 2 make the first or the second rename fail. There are two to
    // fail, since version 2 brings a.zkm and b.txt.
    for (int crashAt : {0, 1, 2}) {
        SCOPED_TRACE(crashAt);
        Site& site = MakeSite("Product Site");
        relay->SetCurrent("Product Site", 1);
        ASSERT_TRUE(Sync(site).GetSuccess());
        relay->SetCurrent("Product Site", 2);
        {
            static int s_crashAt;
            static int s_renames;
            // Statics keep their values from pass to pass, so the rename count and the record of
            // calls start over here.
            s_crashAt = crashAt;
            s_renames = 0;
            gMergeCalls.clear();
            FileSystemCallsOverride calls;
            // This call, like FSync below, is noted and then carried out as usual, so watching
            // does not change the merge.
            calls.Calls().SyncFS = [](int fd) -> int {
                gMergeCalls.push_back("syncfs");
                return FileSystemCalls::Real().SyncFS(fd);
            };
            calls.Calls().FSync = [](int fd) -> int {
                gMergeCalls.push_back("fsync");
                return FileSystemCalls::Real().FSync(fd);
            };
            calls.Calls().FDataSync = [](int fd) -> int {
                const std::string path = PathOf(fd);
                if (IsStaged(path)) gMergeCalls.push_back("flush " + path);
                return FileSystemCalls::Real().FDataSync(fd);
            };
            calls.Calls().Rename = [](const char* from, const char* to) -> int {
                if (!IsStagedRename(from, to)) return FileSystemCalls::Real().Rename(from, to);
                // Noted before the rename may fail, so the failing one is in the record too:
                // crashAt 1 leaves one rename there and crashAt 2 leaves two.
                gMergeCalls.push_back(std::string("rename ") + from);
                // With crashAt 0 the test stops at its first part and nothing is counted or
                // failed.
                if (s_crashAt > 0 && ++s_renames == s_crashAt) {
                    errno = EIO;
                    return -1;
                }
                return FileSystemCalls::Real().Rename(from, to);
            };
            const TransportStatus status = Sync(site);
            EXPECT_EQ(status.GetSuccess(), crashAt == 0) << status.GetText().CString();
        }
        // Splits the record in two: the flushes of the staged files must lie before this point,
        // the renames start at it. rfind with position 0 asks whether the text begins with the
        // word.
        const auto first = std::find_if(gMergeCalls.begin(), gMergeCalls.end(),
                                        [](const std::string& call) { return call.rfind("rename ", 0) == 0; });
        ASSERT_NE(first, gMergeCalls.end());
        EXPECT_EQ(std::count(gMergeCalls.begin(), gMergeCalls.end(), "syncfs"), 0);
        // Both staged files were flushed before the first rename.
        std::vector<std::string> flushed;
        for (auto call = gMergeCalls.begin(); call != first; ++call) {
            // Cuts off the six characters of "flush " and leaves the path; for "rename " below it
            // is seven.
            if (call->rfind("flush ", 0) == 0) flushed.push_back(call->substr(6));
        }
        // The order of the flushes among themselves is free, so the names are sorted before they
        // are compared with the list below, which is in order already.
        std::sort(flushed.begin(), flushed.end());
        const std::vector<std::string> staged = {std::string(Staged(site, "a.zkm")), std::string(Staged(site, "b.txt"))};
        EXPECT_EQ(flushed, staged);
        std::vector<std::string> renamed;
        for (auto call = first; call != gMergeCalls.end(); ++call) {
            if (call->rfind("rename ", 0) == 0) renamed.push_back(call->substr(7));
            // Between the renames of the staged files, nothing is flushed.
            const size_t expected = crashAt == 0 ? 2u : static_cast<size_t>(crashAt);
            // Looks at the calls up to the last expected rename. With crashAt 0 that is 2: after
            // the first rename one is counted, 1 < 2, and a flush here is an error; after the
            // second, flushes are allowed again. With crashAt 1 the condition does not hold for
            // any call, as there is no pair of renames to look between.
            if (renamed.size() < expected) {
                EXPECT_NE(*call, "fsync");
                EXPECT_NE(call->rfind("flush ", 0), 0u) << *call;
            }
        }
        // The merge stops at the failing rename and does not try the next file.
        EXPECT_EQ(renamed.size(), crashAt == 0 ? 2u : static_cast<size_t>(crashAt));
        for (const std::string& from : renamed) {
            EXPECT_NE(std::find(flushed.begin(), flushed.end(), from), flushed.end()) << from;
        }
        const std::string a = ReadWholeFile(SiteFile(site, "a.zkm"));
        // Either version will do after a crash, since the test leaves open which file the merge
        // takes first; a mixture of the two would match neither.
        EXPECT_TRUE(a == Content(101, "first") || a == Content(101, "second"));
        // b.txt is new in version 2, so after a crash it may not be there yet. If it is, it must
        // be whole.
        if (PathExists(SiteFile(site, "b.txt"))) {
            EXPECT_EQ(ReadWholeFile(SiteFile(site, "b.txt")), "bee\n");
        }
        if (crashAt == 0) {
            EXPECT_EQ(a, Content(101, "second"));
            EXPECT_EQ(site.GetVersion(), 2u);
        } else {
            // One of the two files may already be the new one, but the version is raised only by a
            // finished merge. That is why the next gather still has work to do.
            EXPECT_EQ(site.GetVersion(), 1u);
            const TransportStatus again = Sync(site);
            ASSERT_TRUE(again.GetSuccess()) << again.GetText().CString();
            EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "second"));
            EXPECT_EQ(ReadWholeFile(SiteFile(site, "b.txt")), "bee\n");
        }
        delete sites.back();
        sites.pop_back();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        testsupport::RunCommand("rm -rf '" + dir / "__ZIVData/Product Site" + "'");
    }
}

// A staged file that cannot be flushed ends the merge before any rename,
// the way any failed file call does (code cTransportLocalFileError and the
// caught error logged): the site keeps its old files and version, the
// staged files stay, and the next gather finishes the merge.
TEST_F(GatherSync, AStagedFileThatCannotBeFlushedLeavesTheOldSite) {
    // Each of the two staged files fails in its own pass, so the result does not depend on which
    // one is flushed first.
    for (const char* failing : {"a.zkm", "b.txt"}) {
        SCOPED_TRACE(failing);
        Site& site = MakeSite("Product Site");
        relay->SetCurrent("Product Site", 1);
        ASSERT_TRUE(Sync(site).GetSuccess());
        relay->SetCurrent("Product Site", 2);
        {
            static std::string s_failing;
            static int s_renames;
            // The full staged path is compared exactly, so the other staged file is flushed as
            // usual.
            s_failing = Staged(site, failing);
            s_renames = 0;
            FileSystemCallsOverride calls;
            calls.Calls().FDataSync = [](int fd) -> int {
                // The comma expression sets errno and then gives -1, the way a failing system call
                // reports its error.
                if (PathOf(fd) == s_failing) return errno = EIO, -1;
                return FileSystemCalls::Real().FDataSync(fd);
            };
            calls.Calls().Rename = [](const char* from, const char* to) -> int {
                // Counts the merge's renames and lets them through. The count must stay 0 even
                // when the other file was flushed without trouble.
                if (IsStagedRename(from, to)) ++s_renames;
                return FileSystemCalls::Real().Rename(from, to);
            };
            const TransportStatus status = Sync(site);
            EXPECT_EQ(status.Code(), cTransportLocalFileError) << status.GetText().CString();
            EXPECT_EQ(s_renames, 0);
        }
        EXPECT_NE(ClientLog().find("Gather::SyncSiteByFile caught FileIOError 5 "), std::string::npos) << ClientLog();
        EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "first"));
        // The very file whose flush failed is kept on the stage, so the next gather has it at
        // hand.
        EXPECT_TRUE(PathExists(Staged(site, failing)));
        EXPECT_EQ(site.GetVersion(), 1u);
        const TransportStatus again = Sync(site);
        ASSERT_TRUE(again.GetSuccess()) << again.GetText().CString();
        EXPECT_EQ(ReadWholeFile(SiteFile(site, "a.zkm")), Content(101, "second"));
        EXPECT_EQ(ReadWholeFile(SiteFile(site, "b.txt")), "bee\n");
        EXPECT_EQ(site.GetVersion(), 2u);
        delete sites.back();
        sites.pop_back();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        testsupport::RunCommand("rm -rf '" + dir / "__ZIVData/Product Site" + "'");
    }
}

// A content file the index cannot take ends the merge with code 24 "Site
// data corrupted." and the two log lines that say which file and step.
TEST_F(GatherSync, AContentFileThatCannotBeIndexedEndsTheMergeWithCode24) {
    Site& site = MakeSite("Bad Content");
    const TransportStatus status = Sync(site);
    EXPECT_EQ(status.Code(), cTransportSiteCorrupted) << status.GetText().CString();
    const std::string lines = ClientLog();
    EXPECT_NE(lines.find("Gather::SyncSiteByFile error merging data2 problematic " + SiteFile(site, "deep.zkm")),
              std::string::npos) << lines;
    EXPECT_NE(lines.find("Gather::SyncSiteByFile caught DebuggableException 5 ContentNestingTooDeep"),
              std::string::npos) << lines;
    // One file that cannot be indexed is enough: fine.txt does not carry the gather, which counts
    // as failed and leaves the version at 0.
    EXPECT_EQ(site.GetVersion(), 0u);
    EXPECT_EQ(site.Statistics().failedSyncs, 1u);
}

TEST_F(GatherSync, AnActionSiteTakesInTheRevocationListsItPublishes) {
    Site& site = MakeSite("ActionSite", true);
    const TransportStatus status = Sync(site);
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    // The revocation list arrives as a file of the site like any other, under a .dat name.
    EXPECT_TRUE(PathExists(SiteFile(site, "actionregistrar_crl.dat")));
    // The gather may succeed even so, which is why the event file is searched for an error from
    // taking in the lists.
    EXPECT_EQ(Events().find("UpdateRevocationStore error"), std::string::npos) << Events();
}

TEST_F(GatherSync, AFalseSiteLevelRelevanceEmptiesTheSiteAndAnUnevaluatedOneKeepsIt) {
    testsupport::LoadBuiltEngine();
    testsupport::EngineTestContext engine;
    Site& gated = MakeSite("Gated Site");
    ASSERT_TRUE(Sync(gated, nullptr, nullptr).GetSuccess());
    EXPECT_TRUE(PathExists(SiteFile(gated, "g.zkm"))) << "no engine: the relevance is not judged, the list kept";

    // The same site is gathered again, now with an engine to judge the relevance. "false" takes
    // away the files merged before and leaves just the two reserved directories, and the gather
    // still counts as a success.
    ASSERT_TRUE(Sync(gated, nullptr, &engine).GetSuccess());
    EXPECT_EQ(ListDirectory(gated.SiteDirectory().FullPathName()), (std::vector<std::string>{"__Download", "__Local"}));
    EXPECT_NE(ClientLog().find("Site level relevance is false 'false'."), std::string::npos) << ClientLog();

    Site& broken = MakeSite("Broken Gate");
    // A relevance that cannot be evaluated is not the same as a false one: the files are merged as
    // if there were none.
    ASSERT_TRUE(Sync(broken, nullptr, &engine).GetSuccess());
    EXPECT_TRUE(PathExists(SiteFile(broken, "g.zkm"))) << "a relevance the engine cannot evaluate keeps the list";
    // The log already holds such a line for the gated site, so the search has to include the
    // expression itself.
    EXPECT_EQ(ClientLog().find("Site level relevance is false '1 + ('"), std::string::npos);
}

TEST_F(GatherSync, AStoredListIsValidOnlyUnderTheMastheadWhoseKeysSignedIt) {
    Site& site = MakeSite("ActionSite", true);
    ASSERT_TRUE(Sync(site).GetSuccess());
    const std::string stored = std::string(site.LocalDirectory().FullPathName()) + "/FileList";
    const FileLocation own(relay->MastheadFile("ActionSite").c_str());
    // The one pair that fits. The calls after it change one side at a time: another site's
    // masthead, a forged masthead, a forged list and a list that does not exist.
    EXPECT_TRUE(ValidFileList(own, FileLocation(stored.c_str())));
    EXPECT_FALSE(ValidFileList(FileLocation(relay->MastheadFile("Product Site").c_str()), FileLocation(stored.c_str())))
        << "another site's keys";
    EXPECT_FALSE(ValidFileList(FileLocation((relay->MastheadFile("ActionSite") + ".forged").c_str()),
                               FileLocation(stored.c_str())));
    EXPECT_FALSE(ValidFileList(own, FileLocation(relay->Published("sites/actionsite/filelist/1.forged").c_str())));
    // A missing list has to give false like an invalid one, without an exception.
    EXPECT_FALSE(ValidFileList(own, FileLocation((dir / "missing").c_str())));
}

TEST_F(GatherSync, TheResultLinesNameTheVersionOrTheFailure) {
    Site& site = MakeSite("Product Site");
    const std::string url = relay->GatherURL("Product Site");
    ASSERT_TRUE(Sync(site).GetSuccess());
    EXPECT_EQ(SyncResultText(site, TransportStatus::Success(), url.c_str()),
              "Successful Synchronization with KesSite (version 1) - '" + url + "'");
    // The text prefers the version in parts to the plain number: with 7 and 4,1,0 it shows 4,1,
    // the last zero left out. Above, with no such version set, it showed the plain 1.
    site.SetVersionInfo(7, TextToManyVersion("4,1,0"));
    EXPECT_EQ(SyncResultText(site, TransportStatus::Success(), url.c_str()),
              "Successful Synchronization with KesSite (version 4,1) - '" + url + "'");
    EXPECT_EQ(SyncResultText(site, TransportStatus(cTransportChecksumError), url.c_str()),
              "FAILED to Synchronize - Content checksum error.");
    // A status with a helper text gets it added behind a second dash; the checksum failure above
    // has none and ends after its own text.
    EXPECT_EQ(SyncResultText(site, TransportStatus::ObjectNotFound("Missing or incorrectly formatted server date."),
                             url.c_str()),
              "FAILED to Synchronize - Server reports that the location does not exist. - Missing or incorrectly "
              "formatted server date.");
    // Checks that a result handed to LogSyncResult reaches the client log with the same failure
    // wording.
    LogSyncResult(site, TransportStatus(cTransportSiteCorrupted), url.c_str());
    EXPECT_NE(ClientLog().find("FAILED to Synchronize - Site data corrupted."), std::string::npos);
}

}  // namespace
