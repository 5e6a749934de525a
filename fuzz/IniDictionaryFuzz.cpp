// The configuration file reader and writer on arbitrary text: parsing and
// dumping any text is safe, and what the writer writes is a fixed point:
// read again, it is written the same. The one exception is documented: a
// table whose sections have no keys is written as "\n" alone, which reads as
// a table without sections, written as nothing. The faster writer and the
// merge read straight into a table give what the plain writer and the
// entry-by-entry merge give: the input's first part is the table, the rest
// the file merged into it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "runtime/configuration/IniDictionary.h"

namespace {

std::string DumpOfParse(ConstData text) {
    OwnedDictionary table(ini_parse(text));
    if (table == nullptr) std::abort();
    std::string dump = ini_dump_text(table.get());
    if (dump != ini_dump_text_plain(table.get())) std::abort();
    return dump;
}

void MergeBothWays(ConstData table, ConstData file) {
    OwnedDictionary fast(ini_parse(table));
    OwnedDictionary plain(ini_parse(table));
    ini_merge_text(fast.get(), file);
    OwnedDictionary parsed(ini_parse(file));
    ini_merge_file(plain.get(), parsed.get());
    if (fast->n != plain->n || fast->key != plain->key || fast->aside.size() != plain->aside.size()) std::abort();
    for (int32_t e = 0; e < fast->n; ++e)
        if (fast->val[e] != plain->val[e]) std::abort();
    if (ini_dump_text(fast.get()) != ini_dump_text_plain(plain.get())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const std::string once = DumpOfParse(ConstData(data, static_cast<uint32_t>(size)));
    const std::string twice = DumpOfParse(ConstData(once));
    if (twice != once && !(once == "\n" && twice.empty())) std::abort();
    if (size > 0) {
        ConstData all(data, static_cast<uint32_t>(size));
        uint32_t cut = data[0] * static_cast<uint32_t>(size) / 256;
        MergeBothWays(all.Sub(0, cut), all.From(cut));
    }
    return 0;
}
