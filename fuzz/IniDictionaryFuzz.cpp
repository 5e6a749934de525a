// The configuration file reader and writer on arbitrary text: parsing and
// dumping any text is safe, and what the writer writes is a fixed point:
// read again, it is written the same. The one exception is documented: a
// table whose sections have no keys is written as "\n" alone, which reads as
// a table without sections, written as nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "runtime/configuration/IniDictionary.h"

namespace {

std::string DumpOfParse(ConstData text) {
    OwnedDictionary table(ini_parse(text));
    if (table == nullptr) std::abort();
    return ini_dump_text(table.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const std::string once = DumpOfParse(ConstData(data, static_cast<uint32_t>(size)));
    const std::string twice = DumpOfParse(ConstData(once));
    if (twice != once && !(once == "\n" && twice.empty())) std::abort();
    return 0;
}
