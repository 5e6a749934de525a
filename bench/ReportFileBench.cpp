// A full report of 100,000 item lines and 10 MB of stored results files as
// the report manager builds it (ReportFile: the file header, the item
// lines, the results copied whole, the closing line), beside its peers over
// the same bytes. Encrypted: compressed and encrypted into "__report"
// against zlib deflate at the same level followed by EVP AES-256-CBC of the
// deflated bytes, both in memory (goal: 0.7 of the peer's speed or
// better). Plain: the text into "__report" against Python writing the same
// lines into a file (bench/report_lines.py, its own time; goal: 5 times).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/analyses/ReportFile.h"
#include "foundation/streams/StringReceiver.h"
#include "sites/Site.h"

namespace {

// The count also goes to report_lines.py on its command line, so both sides write the same number
// of item lines.
constexpr uint64_t cItems = 100000;
constexpr size_t cResultsBytes = 10u << 20;
constexpr uint32_t cResultsFiles = 10;

// Cuts the compiled path of this source at its last "/bench/":
// "/work/tree/bench/ReportFileBench.cpp" gives "/work/tree". Without that part, rfind returns npos
// and the path comes back whole.
std::string SourceDirectory() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

// Makes a throwaway self-signed RSA certificate on the first call and returns the same pointer
// afterwards. The function keeps ownership, so callers must not free it.
X509* Recipient() {
    static X509* certificate = [] {
        InitializeOpenSSL(false);
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* made = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(made), 1);
        X509_gmtime_adj(X509_getm_notBefore(made), 0);
        // Valid for 3600 seconds from its making.
        X509_gmtime_adj(X509_getm_notAfter(made), 3600);
        X509_NAME* name = X509_get_subject_name(made);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
        // The issuer is the subject itself, matching the signature made below with the
        // certificate's own key.
        X509_set_issuer_name(made, name);
        X509_set_pubkey(made, key);
        X509_sign(made, key, EVP_sha256());
        // X509_set_pubkey took its own reference to the key, so this drops just the local one.
        EVP_PKEY_free(key);
        return made;
    }();
    return certificate;
}

// The scratch storage, the epoch file, ten results files of property lines
// (1 MB each) and the report's plain text, made once.
class ReportInputs {
public:
    ReportInputs() : m_storage("ziv-report-bench-") {
        m_epoch = FileLocation((m_storage.Directory() + "/ActionSiteEpoch.txt").c_str());
        std::ofstream(m_epoch.FullPathName()) << "epoch\r\n";
        // The fixed seed gives the same values, and so the same text to compress, on each run.
        std::mt19937 random(44);
        for (uint32_t file = 0; file < cResultsFiles; ++file) {
            std::string text;
            // Ids restart at 1 in each file. The size is tested before a line is added, so a file
            // ends with the line that reaches 1,048,576 bytes and may run slightly past it. Each
            // fourth id carries an "m", as in "4m: value ... of property 4".
            for (uint64_t id = 1; text.size() < cResultsBytes / cResultsFiles; ++id) {
                text += std::to_string(id) + (id % 4 == 0 ? "m" : "") + ": value " + std::to_string(random()) +
                        " of property " + std::to_string(id) + "\r\n";
            }
            const std::string path = m_storage.Directory() + "/__" + std::to_string(file) + ".qid";
            std::ofstream(path, std::ios::binary) << text;
            m_results.emplace_back(path.c_str());
            m_resultsText += text;
        }
        const std::string all = m_storage.Directory() + "/all.qid";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(all, std::ios::binary) << m_resultsText;
        m_allResults = all;
        StringReceiver copy(m_text);
        // Comes last because Write reads the epoch and results files made above. The captured text
        // is the in-memory peer's input and the byte count that the benchmarks report.
        Write(nullptr, copy);
    }

    // One whole report; the copy gets its plain text.
    void Write(X509* certificate, DataReceiver& copy) {
        ReportFile report(m_epoch, 5, 9, m_instant, true, certificate, copy);
        report.AddSiteHeader(&m_site);
        // Ids are spread out but still rise without repeats, from 7,919 to 791,900,000; each third
        // one passes true.
        for (uint64_t id = 1; id <= cItems; ++id) report.AddKestleStateDiff(id * 7919, id % 3 == 0);
        report.AddQuestionResultsHeader(&m_site, false);
        for (const FileLocation& results : m_results) report.AddFile(results);
        report.ReportEnd();
    }

    const std::string& Text() const { return m_text; }
    const std::string& Directory() const { return m_storage.Directory(); }
    const std::string& AllResults() const { return m_allResults; }

private:
    // Declared first, so the directory exists before the other members are built and is released
    // after them.
    ScratchStorage m_storage;
    FileLocation m_epoch;
    // Fixed instead of read from the clock, so each report is given the same time.
    Instant m_instant{1780387200ll * 1000000};
    Site m_site{"actions", "http://relay.example/actions", true};
    std::vector<FileLocation> m_results;
    std::string m_resultsText;
    std::string m_allResults;
    std::string m_text;
};

// Built on the first call. The benchmarks call this ahead of their loops, which keeps the making
// of the files out of the measured time.
ReportInputs& Inputs() {
    static ReportInputs inputs;
    return inputs;
}

void ReportFileEncrypted(benchmark::State& state) {
    ReportInputs& inputs = Inputs();
    X509* recipient = Recipient();
    for (auto _ : state) inputs.Write(recipient, DataReceiver::ignore);
    // Counts plain text, not the smaller encrypted output, so the rate compares directly with the
    // peer's.
    ReportBytes(state, inputs.Text().size());
}
// Wall time, because time spent waiting for the disk would not show up as CPU time.
BENCHMARK(ReportFileEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();

void DeflateThenEVPAES256CBC(benchmark::State& state) {
    InitializeOpenSSL(false);
    const std::string& text = Inputs().Text();
    // compressBound covers the worst case, so a single deflate call with Z_FINISH can complete the
    // stream.
    std::string compressed(compressBound(text.size()), '\0');
    // CBC padding adds 1 to 16 bytes, which the 32 spare bytes cover.
    std::string encrypted(compressed.size() + 32, '\0');
    unsigned char key[32] = {1};
    unsigned char iv[16] = {2};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        // Zeroed before deflateInit, which reads the allocator fields; null there selects zlib's
        // own.
        z_stream stream{};
        deflateInit(&stream, Z_DEFAULT_COMPRESSION);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
        stream.avail_out = static_cast<uInt>(compressed.size());
        deflate(&stream, Z_FINISH);
        const size_t deflated = stream.total_out;
        deflateEnd(&stream);
        // Finishing a message ends the cipher operation, so each iteration starts it again on the
        // one reused context.
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
        int length = 0, last = 0;
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(encrypted.data()), &length,
                          reinterpret_cast<const unsigned char*>(compressed.data()), static_cast<int>(deflated));
        // Writes the padded last block behind what the update produced. For 100 deflated bytes the
        // update gives 96 and this call 16, 112 together.
        EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(encrypted.data()) + length, &last);
        benchmark::DoNotOptimize(length += last);
    }
    EVP_CIPHER_CTX_free(context);
    ReportBytes(state, text.size());
}
BENCHMARK(DeflateThenEVPAES256CBC)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReportFilePlain(benchmark::State& state) {
    ReportInputs& inputs = Inputs();
    for (auto _ : state) inputs.Write(nullptr, DataReceiver::ignore);
    ReportBytes(state, inputs.Text().size());
}
BENCHMARK(ReportFilePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void PythonReportLines(benchmark::State& state) {
    ReportInputs& inputs = Inputs();
    const std::string out = inputs.Directory() + "/python-report";
    const std::string command = "python3 " + SourceDirectory() + "/bench/report_lines.py " + out + " " +
                                inputs.AllResults() + " " + std::to_string(cItems);
    for (auto _ : state) {
        double seconds = 0;
        // Empty output makes sscanf return EOF and text without a number makes it return 0; both
        // stop the run.
        if (std::sscanf(CommandOutput(command).c_str(), "%lf", &seconds) != 1) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        // Takes the seconds the script printed, which leaves out starting the process; this needs
        // UseManualTime at the registration below.
        state.SetIterationTime(seconds);
    }
    std::remove(out.c_str());
    ReportBytes(state, inputs.Text().size());
}
BENCHMARK(PythonReportLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
