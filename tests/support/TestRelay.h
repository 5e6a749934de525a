// TestRelay: the test relay of tests/relay/ (relay.py) run as a child process
// on 127.0.0.1 and a free port, publishing the sites a test describes: a PKI
// made by the openssl command, signed mastheads and file lists, full and
// difference archives, and the gather directory answer. Faults, the current
// version and answer options change while it runs through its control
// request. The relay and its scratch directory go when the object goes (also
// when a test fails). One test thread owns it. See tests/relay/README.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

namespace testsupport {

struct RelayFile {
    std::string name;
    std::string bytes;
    std::string type = "FILE";
    // When not 0: the file is generatedSize pseudo-random bytes of the seed,
    // made by the relay (bytes is ignored), for large sites.
    uint64_t generatedSize = 0;
    uint32_t seed = 0;
};

struct RelayVersion {
    uint32_t version = 0;
    // Empty: the one part version.
    std::vector<uint32_t> sourceVersions;
    std::vector<RelayFile> files;
    // The file list's "x-relevant-when"; none when empty.
    std::string relevance;
};

struct RelaySite {
    std::string name;
    // "action" or "product": the registrar that certifies the owner.
    std::string kind = "product";
    // The site URL is <relay>/sites/<path>; empty: the name in lower case.
    std::string path;
    std::string organization = "ZIV Test";
    // The owner certificate's "Type:" name entry; none when empty.
    std::string adminType;
    // The masthead's "Operator-List" part; none when empty.
    std::string operators;
    // The registrars' CRLs become files "<registrar>_crl.dat" of every version.
    bool publishCrls = false;
    std::vector<std::string> faults;
    std::vector<RelayVersion> versions;
    // 0: the highest version.
    uint32_t current = 0;
};

struct RelayLogEntry {
    std::string path;
    // The request head as it arrived.
    std::string request;
    int status = 0;
    uint64_t sent = 0;
};

class TestRelay {
public:
    // Publishes the sites and starts listening; throws std::runtime_error
    // when the relay does not come up within cStartMilliseconds. Publishing
    // makes a PKI and signs with the openssl command, which takes seconds
    // on a loaded machine; a relay that fails to start in a suite's set-up
    // makes the suite's tests count as skipped, so the wait is generous.
    static constexpr int cStartMilliseconds = 90000;
    explicit TestRelay(const std::vector<RelaySite>& sites) : TestRelay(sites, cStartMilliseconds) {}
    // The same with a longer wait for sites that take long to publish (a
    // benchmark's hundreds of megabytes).
    TestRelay(const std::vector<RelaySite>& sites, int startMilliseconds);

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string URL(const std::string& path = "") const;
    // "<relay>/sites/<path>": the site's URL and masthead gather URL.
    std::string SiteURL(const std::string& site) const;
    // The relay's gather service with "?url=" and the site URL.
    std::string GatherURL(const std::string& site) const;
    std::string MastheadFile(const std::string& site) const;
    std::string RootCertificate() const { return m_dir / "pki/root.pem"; }
    // The PKI directory (registrar certificates and CRLs, owner keys).
    std::string PKIDirectory() const { return m_dir / "pki"; }
    // The published tree.
    std::string Published(const std::string& relativePath) const { return m_dir / ("www/" + relativePath); }

    // Replaces the site's faults (names in tests/relay/README.md).
    void SetFaults(const std::string& site, const std::vector<std::string>& faults);
    void SetCurrent(const std::string& site, uint32_t version);
    void SetOption(const std::string& site, const std::string& option, bool on);

    // Changes the upload service's switches: members of the control's
    // "uploads" object as JSON text, e.g. "\"stall\": true" (names in
    // tests/relay/README.md).
    void SetUploads(const std::string& members);
    // The bytes the relay holds of the uploaded file of that name so far;
    // false when nothing came under it.
    bool Uploaded(const std::string& name, std::string& bytes) const;
    // Where the relay keeps those bytes (it may not exist).
    std::string UploadedFile(const std::string& name) const { return m_dir / ("uploads/" + name); }

    // How the report service answers the next posts: "accept", "refuse",
    // "bare", "error" or "silent" (tests/relay/reports.py).
    void SetReportAnswer(const std::string& answer);
    // Scripts the answers of the registration service's queries and the
    // download checks: members of the control's "queries" object as JSON
    // text, e.g. "\"Version\": {\"headers\": [[\"x-tavrel-itclient-status\", \"1\"]]}"
    // (tests/relay/queries.py).
    void ScriptQueries(const std::string& members);

    // The posts the report service kept so far, oldest first.
    struct PostedReport {
        std::string head;
        std::string body;
    };
    std::vector<PostedReport> PostedReports() const;

    // Replaces the registration service's scripted answers: a JSON array of
    // answer objects (tests/relay/registration.py), taken one per request,
    // the last one staying.
    void SetRegistrationAnswers(const std::string& answers);
    // Replaces the command poll's scripted answers: a JSON array of answer
    // objects (tests/relay/commands.py), taken one per poll, the last one
    // staying.
    void SetCommandAnswers(const std::string& answers);

    // One plain GET (HTTP/1.0) of the path: the whole answer, head included.
    std::string Get(const std::string& pathAndQuery) const;
    std::vector<RelayLogEntry> Log() const;

private:
    const RelaySite& Site(const std::string& name) const;
    void Control(const std::string& json);
    std::string Exchange(const std::string& request) const;

    TempDir m_dir;
    std::vector<RelaySite> m_sites;
    std::unique_ptr<PeerProcess> m_process;
    int m_port = 0;
};

// Escapes a text for a JSON string (without the quotes).
std::string JsonEscape(const std::string& text);

}  // namespace testsupport
