// The configuration file reader on arbitrary text: parsing and dumping any
// text is safe.
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "runtime/configuration/IniDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) {
        return 0;
    }
    OwnedDictionary table(ini_parse(ConstData(data, static_cast<uint32_t>(size))));
    if (table == nullptr) {
        return 0;
    }
    (void)ini_dump_text(table.get());
    return 0;
}
