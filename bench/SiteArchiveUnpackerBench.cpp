// Unpacking a 32 MiB full-site archive (eight files) into a staging
// directory beside its peer on the same bytes: raw zlib inflating the whole
// container into one buffer, OpenSSL's SHA-1 over each file and one write()
// a file. The unpacker (32 KiB pieces through the container reader, every
// byte digested while it is written) must run at no less than 0.75 of the
// peer's speed; zlib is most of both, and inflating in pieces costs zlib its
// window copies.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/ByteCounter.h"
#include "bench/SampleText.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "formats/container/CompressedFileWriter.h"
#include "foundation/streams/StringReceiver.h"
#include "sites/gathering/SiteArchiveUnpacker.h"

namespace {

constexpr size_t cFiles = 8;
constexpr size_t cFileSize = 4u << 20;
const char* const cDate = "Sat, 26 Dec 2026 12:00:00 +0000";

// Built by appending (GCC 12 warns falsely on literal + temporary at -O3).
std::string Record(const std::string& name, const std::string& data) {
    std::string r;
    r += '_';
    r += static_cast<char>(name.size());
    r += name;
    r += static_cast<char>(std::strlen(cDate));
    r += cDate;
    for (int i = 0; i < 4; ++i) r += static_cast<char>(data.size() >> (8 * i));
    r += data;
    return r;
}

struct Scratch {
    Scratch() {
        std::string pattern = "/tmp/SiteArchiveUnpackerBenchXXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        directory = pattern;
        InitializeOpenSSL(false);
        const std::string text = CompressibleText(cFiles * cFileSize);
        std::string plain;
        for (size_t i = 0; i < cFiles; ++i) plain += Record("file" + std::to_string(i), text.substr(i * cFileSize, cFileSize));
        plain += '_';
        plain += '\0';
        std::string container;
        StringReceiver receiver(container);
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(receiver), ConstData(plain));
        archive = directory + "/archive";
        int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, container.data(), container.size()) != static_cast<ssize_t>(container.size())) {
            throw std::runtime_error("archive");
        }
        close(fd);
    }
    ~Scratch() {
        int status = std::system(("rm -rf '" + directory + "'").c_str());
        (void)status;  // a scratch tree left behind under /tmp harms nothing
    }
    std::string directory;
    std::string archive;
};

const Scratch& Files() {
    static const Scratch scratch;
    return scratch;
}

class AcceptAll : public StagedEntryCheck {
public:
    bool Accept(const FileLocation&, const OpenSSLHashValue& sha1) override {
        benchmark::DoNotOptimize(sha1.Length());
        return true;
    }
};

void PeerUnpack(benchmark::State& state) {
    const Scratch& scratch = Files();
    std::string container;
    std::string plain(cFiles * cFileSize + 4096, '\0');
    for (auto _ : state) {
        int fd = open(scratch.archive.c_str(), O_RDONLY);
        container.resize(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
        if (pread(fd, container.data(), container.size(), 0) != static_cast<ssize_t>(container.size())) std::abort();
        close(fd);
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(container.data() + 12);
        stream.avail_in = static_cast<uInt>(container.size() - 12);
        stream.next_out = reinterpret_cast<Bytef*>(plain.data());
        stream.avail_out = static_cast<uInt>(plain.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate");
        inflateEnd(&stream);
        size_t at = 0;
        for (size_t i = 0; i < cFiles; ++i) {
            at += 2 + static_cast<unsigned char>(plain[at + 1]);
            at += 1 + static_cast<unsigned char>(plain[at]);
            uint32_t size = 0;
            for (int b = 3; b >= 0; --b) size = size << 8 | static_cast<unsigned char>(plain[at + b]);
            at += 4;
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_Digest(plain.data() + at, size, digest, &length, EVP_sha1(), nullptr);
            benchmark::DoNotOptimize(digest);
            int out = open((scratch.directory + "/peer" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (write(out, plain.data() + at, size) != static_cast<ssize_t>(size)) std::abort();
            close(out);
            at += size;
        }
    }
    ReportBytes(state, cFiles * cFileSize);
}
BENCHMARK(PeerUnpack)->Unit(benchmark::kMillisecond);

void SiteArchiveUnpack(benchmark::State& state) {
    const Scratch& scratch = Files();
    SiteArchiveUnpacker unpacker(FileLocation(scratch.directory.c_str()), 1u << 30);
    AcceptAll check;
    for (auto _ : state) {
        if (unpacker.ExtractFiles(FileLocation(scratch.archive.c_str()), check) != cFiles) std::abort();
    }
    ReportBytes(state, cFiles * cFileSize);
}
BENCHMARK(SiteArchiveUnpack)->Unit(benchmark::kMillisecond);

}  // namespace
