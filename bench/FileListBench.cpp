// Site file lists of 2,000 and 20,000 entries written by Python's email
// generator (tests/oracles/file_list.py) and signed by `openssl smime`:
// the verified read into an STDFileList (MIME reading, the SHA-1 digest,
// signature and chain checks under the file-list policy, the merger's sort)
// followed by one name look-up per entry, as gathering does; the growth from
// 2,000 to 20,000 entries must be near linear (Complexity). The unverified
// parse of the plain list stands beside Python's email parser on the same
// file, timed in a child process (manual time); the reader must be at least
// 3 times faster.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include <openssl/pem.h>

#include "bench/CommandOutput.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/signed/ReadActionFile.h"
#include "runtime/files/ReadFile.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "sites/filelists/ReadFileList.h"
#include "sites/filelists/STDFileList.h"

namespace {

// Builds a throwaway PKI and signed file lists with command-line tools, then times reading those
// lists with and without signature checks and against a Python parser. The benchmarks share one
// fixture, made when the first of them asks for it and outside its timed loop. They find their
// input by name, "list" plus the entry count, so a count given to a benchmark must also be one the
// fixture generates. Each benchmark checks the number of entries it got back, so a parser that
// drops some reports an error instead of a good time.
std::string SourceDirectory() {
    const std::string file = __FILE__;
    const std::string bench = file.substr(0, file.rfind('/'));
    return bench.substr(0, bench.rfind('/'));
}

// Any status but 0 throws, so a failed tool stops the fixture's construction at that step instead
// of leaving a later one to fail on a file that is not there.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Accepts the chain of the one test owner: it stands for the masthead policy.
class OwnerPolicy : public PKCS7SignaturePolicy {
public:
    // Returning means acceptance. The three certificates are the owner's, the registrar's and the
    // root's; a chain of any other length is refused by the throw.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        if (sk_X509_num(parameter.chain) != 3) throw std::runtime_error("not the owner's chain");
    }
};

// The scratch directory with the PKI, the "masthead" (a signed text whose
// authorized chain gives the file-list policy its keys) and the lists.
class Fixture {
public:
    Fixture() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ziv-filelist-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        m_dir = pattern;
        // Every Run starts a new shell, so the change of directory has to be repeated in front of
        // each command.
        const std::string cd = "cd " + m_dir + " && ";
        Run(cd + "printf '%s\\n' '[ca]' 'basicConstraints=critical,CA:TRUE' "
                 "'keyUsage=critical,digitalSignature,keyCertSign' '[req]' 'distinguished_name=dn' '[dn]' > x.cnf");
        Run(cd + "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout root.key -out root.pem "
                 "-subj /CN=Root -days 30 -config x.cnf -extensions ca 2>/dev/null");
        // Each step reads name:issuer:common name, so "registrar:root:Bench Registrar" makes
        // registrar.pem, signed with root.key. The order matters: the owner's certificate needs
        // the registrar.key and registrar.pem of the step before.
        for (const char* step : {"registrar:root:Bench Registrar", "owner:registrar:Owner"}) {
            const std::string text = step;
            const std::string name = text.substr(0, text.find(':'));
            const std::string rest = text.substr(text.find(':') + 1);
            const std::string issuer = rest.substr(0, rest.find(':'));
            const std::string cn = rest.substr(rest.find(':') + 1);
            Run(cd + "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name +
                ".key -out " + name + ".csr -subj '/CN=" + cn + "' -config x.cnf 2>/dev/null");
            // The serial number is 7 followed by the length of the name, which gives 79 for
            // registrar and 75 for owner, so the two differ.
            Run(cd + "openssl x509 -req -in " + name + ".csr -CA " + issuer + ".pem -CAkey " + issuer +
                ".key -set_serial 7" + std::to_string(name.size()) + " -days 30 -extfile x.cnf -extensions ca -out " +
                name + ".pem 2>/dev/null");
        }
        // The registrar's certificate travels inside the message through -certfile. The root's
        // does not, and has to be supplied as the trusted certificate when the message is read.
        Run(cd + "printf 'Content-Type: text/plain\\n\\nmasthead\\n' > m.txt && "
                 "openssl smime -sign -md sha1 -in m.txt -signer owner.pem -inkey owner.key -certfile registrar.pem "
                 "-out masthead.eml");
        for (int count : {2000, 20000}) {
            const std::string name = "list" + std::to_string(count);
            Run(cd + "python3 " + SourceDirectory() + "/tests/oracles/file_list.py bench " + std::to_string(count) +
                " > " + name + ".txt");
            Run(cd + "openssl smime -sign -md sha1 -in " + name + ".txt -signer owner.pem -inkey owner.key " +
                "-certfile registrar.pem -out " + name + ".signed");
        }
        InitializeOpenSSL(false);
        OwnerPolicy owner;
        owner.AddTrustedCertificate(LoadRoot());
        ReadActionFile(FileLocation((m_dir + "/masthead.eml").c_str()), owner, m_masthead, nullptr);
        // Must follow ReadActionFile, which fills m_masthead; the lists are checked against the
        // keys taken from it.
        m_policy.SetKeys(m_masthead);
    }
    ~Fixture() { std::system(("rm -rf " + m_dir).c_str()); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    const FileListSignaturePolicy& Policy() const { return m_policy; }

private:
    // The certificate is kept in m_root for the fixture's life, and the caller gets a pointer to
    // it. The BIO is needed only for the reading.
    X509* LoadRoot() {
        BIO* in = BIO_new_file((m_dir + "/root.pem").c_str(), "r");
        m_root = AutoX509(PEM_read_bio_X509(in, nullptr, nullptr, nullptr));
        BIO_free(in);
        return m_root;
    }

    // Members are destroyed in reverse order, so m_policy goes before the m_masthead that gave it
    // its keys.
    std::string m_dir;
    AutoX509 m_root;
    SignatureSet m_masthead;
    FileListSignaturePolicy m_policy{false, 0, false, false};
};

// A constructor that throws leaves the static unset, so the next call would build the fixture
// afresh.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void VerifiedReadAndLookUps(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const std::string path = fixture.Path("list" + std::to_string(state.range(0)) + ".signed");
    for (auto _ : state) {
        STDFileList list(STDFileListMode::ClientFilesOnly);
        ReadSTDFileList(FileLocation(path.c_str()), 41, list, fixture.Policy());
        // SkipWithError does not leave the function: the look-ups of this pass still run, and the
        // loop ends afterwards.
        if (list.Count() != static_cast<uint32_t>(state.range(0))) state.SkipWithError("entries lost");
        uint32_t found = 0;
        // The comparison binds tighter than +=, so each name found adds 1.
        for (STDFileLoop loop(list); loop.Unfinished(); ++loop) found += list.FindByName(loop->Name().AsConstData()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    // Gives the size against which the linear fit is made; without it Complexity has no N.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VerifiedReadAndLookUps)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void UnverifiedParse(benchmark::State& state) {
    const std::string path = TheFixture().Path("list" + std::to_string(state.range(0)) + ".txt");
    for (auto _ : state) {
        STDFileList list(STDFileListMode::ClientFilesOnly);
        ReadSTDFileList(FileLocation(path.c_str()), 0, list);
        if (list.Count() != static_cast<uint32_t>(state.range(0))) state.SkipWithError("entries lost");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UnverifiedParse)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The time of an iteration is the figure the child prints, not the wall time of CommandOutput, so
// starting the interpreter is not charged by this side.
void PythonEmailParse(benchmark::State& state) {
    const std::string path = TheFixture().Path("list" + std::to_string(state.range(0)) + ".txt");
    const std::string command = "python3 " + SourceDirectory() + "/tests/oracles/file_list.py parse " + path;
    for (auto _ : state) {
        std::string answer;
        try {
            answer = CommandOutput(command);
        } catch (const std::runtime_error&) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        double seconds = 0;
        unsigned long entries = 0;
        // Both fields must be read before entries is compared; the count shows that Python parsed
        // as many entries as were generated.
        if (std::sscanf(answer.c_str(), "%lf %lu", &seconds, &entries) != 2 ||
            entries != static_cast<unsigned long>(state.range(0))) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PythonEmailParse)->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
