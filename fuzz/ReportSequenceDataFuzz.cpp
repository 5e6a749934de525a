// The report sequence file is state that another run or a damaged disk left
// behind: outside input. The input is the whole file. Checked: only the
// loader's documented exceptions pass; no entry has key 0; the entries never
// outnumber what the file's length can hold (the count field alone never
// decides an allocation); the constructor keeps exactly what the reader
// read; and what was read writes and reads back to the same entries.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataWriter.h"
#include "reporting/reports/ReportSequenceData.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

using Entries = std::map<uint64_t, ReportSequenceData::Entry>;

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string text;
};

bool Set(int fd, const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) return false;
    return size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size);
}

Entries ReadFile(const std::string& path, bool& whole) {
    Entries entries;
    whole = true;
    try {
        FileReadingPath file(FileLocation(path.c_str()));
        FileReader reader(file, 0);
        ReportSequenceData::Read(reader, entries);
    } catch (const DebuggableException&) {
        whole = false;
    }
    return entries;
}

bool SameSequences(const Entries& a, const Entries& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.sequence != j->second.sequence) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("ReportSequenceData", MFD_CLOEXEC);
    static const std::string name = std::to_string(fd);
    static const std::string path = "/proc/self/fd/" + name;
    if (fd < 0 || !Set(fd, data, size)) return 0;

    bool whole = false;
    const Entries read = ReadFile(path, whole);
    // Header record (25 bytes) and count (4) before the 12-byte entries.
    const size_t room = size > 29 ? (size - 29) / 12 : 0;
    if (read.size() > room) __builtin_trap();
    if (read.count(0) != 0) __builtin_trap();

    const ReportSequenceData loaded(FileLocation("/proc/self/fd"), name.c_str());
    if (!SameSequences(loaded.Entries(), read)) __builtin_trap();

    StringWriter written;
    ReportSequenceData::Write(read, written);
    if (written.text.size() != 29 + 12 * read.size()) __builtin_trap();
    if (!Set(fd, reinterpret_cast<const uint8_t*>(written.text.data()), written.text.size())) return 0;
    bool again = false;
    const Entries back = ReadFile(path, again);
    if (!again || !SameSequences(back, read)) __builtin_trap();
    return 0;
}
