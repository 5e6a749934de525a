// The resume check on an arbitrary "_hash" side file over a partial file
// whose blocks the input also chooses: it must never fail or read out of
// bounds, and it may only count blocks whose records really match. Then the
// handler's decision over the same side files, for an expected size and
// digest the input also picks: a resume offset only inside the file, and
// the partial file taken as the file only when it is all verified blocks
// of that size and digest.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <openssl/sha.h>

#include "transport/http/downloads/DownloadFileInfo.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

std::string Directory() {
    static const std::string directory = [] {
        char pattern[] = "/tmp/ziv-hashfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return directory;
}

void Write(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string Hex(const std::string& block) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(block.data()), block.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: how many 10000-byte blocks the partial file has (0 to 3)
    // and whether the records are made to match; the rest is the side file.
    const size_t blocks = data[0] % 4;
    const bool genuine = data[0] & 4;
    std::string partial;
    for (size_t k = 0; k < blocks; ++k) partial += std::string(10000, static_cast<char>(data[1] + k));
    partial += std::string(data[1] % 50, 'p');
    std::string hashes(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (genuine) {
        hashes = "hash1.0" + std::string(33, '\0');
        for (size_t k = 0; k < blocks; ++k) hashes += Hex(partial.substr(k * 10000, 10000));
        hashes += std::string(reinterpret_cast<const char*>(data) + 2, size - 2);
    }
    const std::string hashPath = Directory() + "/1_hash";
    const std::string partialPath = Directory() + "/1_tmp";
    Write(hashPath, hashes);
    Write(partialPath, partial);
    const uint64_t verified =
        HttpRestartableHandler::VerifiedBlocks(FileLocation(hashPath.c_str()), FileLocation(partialPath.c_str()));
    if (verified > blocks) std::abort();
    if (verified > 0 && hashes.compare(0, 7, "hash1.0") != 0) std::abort();
    for (uint64_t k = 0; k < verified; ++k) {
        if (hashes.compare(40 + 40 * k, 40, Hex(partial.substr(k * 10000, 10000))) != 0) std::abort();
    }
    if (genuine && verified != blocks) std::abort();

    // Bits 3 and 4: no size, the partial file's length or one block more;
    // bits 5 and 6: no digest, the partial file's or another.
    const std::string targetPath = Directory() + "/1";
    unlink(targetPath.c_str());
    DownloadFileInfo info;
    const uint64_t sizeChoice = (data[0] >> 3) % 3;
    const uint64_t length = partial.size() + (sizeChoice == 2 ? 10000 : 0);
    if (sizeChoice != 0) info.m_size = std::to_string(length).c_str();
    const uint64_t digestChoice = (data[0] >> 5) % 3;
    if (digestChoice != 0) info.m_hash = (digestChoice == 1 ? Hex(partial) : std::string(40, '0')).c_str();
    HttpRestartableHandler handler;
    handler.Set(info, "http://127.0.0.1:1/f", FileLocation(Directory().c_str()), 1, 0, "", false, 0, 0, 0);
    const bool need = handler.NeedToReceive();
    struct stat status {};
    const bool installed = stat(targetPath.c_str(), &status) == 0;
    if (need) {
        const uint64_t resume = handler.BytesReceived();
        if (installed) std::abort();
        if (resume != 0 && resume != 10000 * verified) std::abort();
        if (resume != 0 && sizeChoice != 0 && resume >= length) std::abort();
        return 0;
    }
    if (!installed || sizeChoice != 1 || digestChoice == 2 || verified * 10000 != partial.size()) std::abort();
    if (static_cast<uint64_t>(status.st_size) != partial.size() || access(hashPath.c_str(), F_OK) == 0) std::abort();
    return 0;
}
