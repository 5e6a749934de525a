// The compliance request reader on arbitrary bytes, through the file as the
// agent reads it: never a throw or a crash, the same answer as the reader of
// the bytes in memory (no request beyond 64 KiB), and a request it reads is
// written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "foundation/bytes/ConstData.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"

namespace {

const std::string& Directory() {
    static const std::string directory = [] {
        char name[] = "/tmp/ClientComplianceRequestFuzz.XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return directory;
}

void WriteRequestFile(const uint8_t* data, size_t size) {
    const std::string path = Directory() + "/request.xml";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t count = ::write(fd, data + done, size - done);
        if (count <= 0) std::abort();
        done += static_cast<size_t>(count);
    }
    ::close(fd);
}

bool Same(const ClientComplianceRequest& a, const ClientComplianceRequest& b) {
    return a.type == b.type && a.URL == b.URL && a.DOC == b.DOC && a.flags == b.flags;
}

// Texts the writer can carry: the reader keeps what precedes a zero byte.
bool Carriable(const StringPL& text) { return std::memchr(text.AsChar(), 0, text.GetLength()) == nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClientComplianceLocationsOverride locations(Directory().c_str(), Directory().c_str());
    WriteRequestFile(data, size);
    ClientComplianceRequest fromFile;
    const bool read = ClientComplianceRequestIORead(fromFile);

    ClientComplianceRequest inMemory;
    const ConstData bytes(data, static_cast<uint32_t>(size));
    const bool parsed = ParseComplianceRequest(bytes, inMemory);
    if (read != (parsed && size <= cMaxRequestLength)) std::abort();
    if (read && !Same(fromFile, inMemory)) std::abort();
    if (!parsed) return 0;

    if (Carriable(inMemory.URL) && Carriable(inMemory.DOC)) {
        const std::string written = ComplianceRequestDocument(inMemory);
        ClientComplianceRequest back;
        if (!ParseComplianceRequest(ConstData(written), back) || !Same(back, inMemory)) std::abort();
    }
    return 0;
}
