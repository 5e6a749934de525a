#include "support/TestRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/HexText.h"

namespace testsupport {

namespace {

std::string RelayScript() { return std::string(ZIV_TEST_SOURCE_DIR) + "/relay/relay.py"; }

std::string PathOf(const RelaySite& site) {
    if (!site.path.empty()) return site.path;
    std::string path = site.name;
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
}

std::string Quoted(const std::string& text) { return "\"" + JsonEscape(text) + "\""; }

std::string VersionJson(const RelayVersion& version) {
    std::string json = "{\"version\": " + std::to_string(version.version);
    if (!version.sourceVersions.empty()) {
        json += ", \"source_versions\": [";
        for (size_t i = 0; i < version.sourceVersions.size(); ++i) {
            json += (i ? ", " : "") + std::to_string(version.sourceVersions[i]);
        }
        json += "]";
    }
    if (!version.relevance.empty()) json += ", \"relevance\": " + Quoted(version.relevance);
    json += ", \"files\": [";
    for (size_t i = 0; i < version.files.size(); ++i) {
        const RelayFile& file = version.files[i];
        std::string content = file.generatedSize != 0 ? "\"size\": " + std::to_string(file.generatedSize) +
                                                            ", \"seed\": " + std::to_string(file.seed)
                                                      : "\"hex\": \"" + Hex(file.bytes) + "\"";
        json += std::string(i ? ", " : "") + "{\"name\": " + Quoted(file.name) + ", " + content +
                ", \"type\": " + Quoted(file.type) + "}";
    }
    return json + "]}";
}

std::string SiteJson(const RelaySite& site) {
    std::string json = "{\"name\": " + Quoted(site.name) + ", \"kind\": " + Quoted(site.kind) +
                       ", \"path\": " + Quoted(PathOf(site)) + ", \"organization\": " + Quoted(site.organization) +
                       ", \"publish_crls\": " + (site.publishCrls ? "true" : "false");
    if (!site.operators.empty()) json += ", \"operators\": " + Quoted(site.operators);
    if (!site.adminType.empty()) json += ", \"admin_type\": " + Quoted(site.adminType);
    if (site.current != 0) json += ", \"current\": " + std::to_string(site.current);
    json += ", \"faults\": [";
    for (size_t i = 0; i < site.faults.size(); ++i) json += (i ? ", " : "") + Quoted(site.faults[i]);
    json += "], \"versions\": [";
    for (size_t i = 0; i < site.versions.size(); ++i) json += (i ? ", " : "") + VersionJson(site.versions[i]);
    return json + "]}";
}

}  // namespace

std::string JsonEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Bytes above 0x7E stand for the Latin-1 characters of the same number.
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TestRelay::TestRelay(const std::vector<RelaySite>& sites, int startMilliseconds) : m_sites(sites) {
    std::string json = "{\"sites\": [";
    for (size_t i = 0; i < sites.size(); ++i) json += (i ? ", " : "") + SiteJson(sites[i]);
    WriteWholeFile(m_dir / "config.json", json + "]}");
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{ZIV_PYTHON, RelayScript(), "--work", m_dir.Path(), "--config", m_dir / "config.json"},
        true, 0, startMilliseconds);
    const std::string& line = m_process->FirstLine();
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("test relay said: " + line);
    m_port = std::stoi(line.substr(5));
}

std::string TestRelay::URL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

const RelaySite& TestRelay::Site(const std::string& name) const {
    for (const RelaySite& site : m_sites) {
        if (site.name == name) return site;
    }
    throw std::runtime_error("the relay publishes no site " + name);
}

std::string TestRelay::SiteURL(const std::string& site) const { return URL("/sites/" + PathOf(Site(site))); }

std::string TestRelay::GatherURL(const std::string& site) const {
    return URL("/cgi-bin/quellport/ZIVGatherMirror.exe?url=") + SiteURL(site);
}

std::string TestRelay::MastheadFile(const std::string& site) const {
    return Published("mastheads/" + PathOf(Site(site)) + ".avtm");
}

void TestRelay::SetFaults(const std::string& site, const std::vector<std::string>& faults) {
    std::string list;
    for (size_t i = 0; i < faults.size(); ++i) list += (i ? ", " : "") + Quoted(faults[i]);
    Control("{\"site\": " + Quoted(site) + ", \"faults\": [" + list + "]}");
}

void TestRelay::SetCurrent(const std::string& site, uint32_t version) {
    Control("{\"site\": " + Quoted(site) + ", \"current\": " + std::to_string(version) + "}");
}

void TestRelay::SetOption(const std::string& site, const std::string& option, bool on) {
    Control("{\"site\": " + Quoted(site) + ", \"options\": {" + Quoted(option) + ": " + (on ? "true" : "false") + "}}");
}

void TestRelay::SetUploads(const std::string& members) { Control("{\"uploads\": {" + members + "}}"); }

void TestRelay::SetReportAnswer(const std::string& answer) {
    Control("{\"reports\": {\"answer\": " + Quoted(answer) + "}}");
}

void TestRelay::ScriptQueries(const std::string& members) { Control("{\"queries\": {" + members + "}}"); }

void TestRelay::SetRegistrationAnswers(const std::string& answers) {
    Control("{\"registration\": {\"answers\": " + answers + "}}");
}

void TestRelay::SetCommandAnswers(const std::string& answers) {
    Control("{\"commands\": {\"answers\": " + answers + "}}");
}

std::vector<TestRelay::PostedReport> TestRelay::PostedReports() const {
    std::vector<PostedReport> posts;
    for (int n = 1;; ++n) {
        const std::string base = m_dir / ("reports/" + std::to_string(n));
        if (access((base + ".body").c_str(), F_OK) != 0) break;
        posts.push_back({ReadWholeFile(base + ".head"), ReadWholeFile(base + ".body")});
    }
    return posts;
}

bool TestRelay::Uploaded(const std::string& name, std::string& bytes) const {
    const std::string path = UploadedFile(name);
    if (access(path.c_str(), F_OK) != 0) return false;
    bytes = ReadWholeFile(path);
    return true;
}

void TestRelay::Control(const std::string& json) {
    std::string answer = Exchange("POST /__relay/control HTTP/1.0\r\nContent-Length: " + std::to_string(json.size()) +
                                  "\r\n\r\n" + json);
    if (answer.rfind("HTTP/1.0 200", 0) != 0) throw std::runtime_error("relay control refused: " + answer);
}

std::string TestRelay::Get(const std::string& pathAndQuery) const {
    return Exchange("GET " + pathAndQuery + " HTTP/1.0\r\n\r\n");
}

std::string TestRelay::Exchange(const std::string& request) const {
    int connection = socket(AF_INET, SOCK_STREAM, 0);
    if (connection < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[65536];
        ssize_t n;
        while ((n = recv(connection, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
    }
    close(connection);
    if (answer.empty()) throw std::runtime_error("the relay did not answer");
    return answer;
}

std::vector<RelayLogEntry> TestRelay::Log() const {
    std::vector<RelayLogEntry> entries;
    for (const std::vector<std::string>& fields : ReadTabSeparatedLines(m_dir / "requests.log", 4)) {
        RelayLogEntry entry;
        entry.path = fields[0];
        entry.request = Unhex(fields[1]);
        entry.status = fields[2].empty() ? 0 : std::stoi(fields[2]);
        entry.sent = fields[3].empty() ? 0 : std::stoull(fields[3]);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace testsupport
