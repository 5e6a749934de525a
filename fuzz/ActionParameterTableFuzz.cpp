// ActionParameterTable::Add over arbitrary definition lines, both with and
// without percent-decoding: an accepted line defines its name once (the
// same line again is refused), Find of that name gives a value inside the
// table's entry, no longer than the line, and a decoded value is never
// longer than the raw one; a refused line leaves the table as it was. The
// input cut at LF also goes into one table, marked half-way, and removing
// the pre-download entries brings the count back to the mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/items/ActionParameterTable.h"

namespace {

// The name an accepted line defines: the bytes between its first two quotes.
ConstData NameOf(const std::string& line) {
    const size_t close = line.find('"', 1);
    if (line.empty() || line[0] != '"' || close == std::string::npos) std::abort();
    return ConstData(line.data() + 1, static_cast<uint32_t>(close - 1));
}

bool Inside(ConstData part, ConstData whole) { return part.Start() >= whole.Start() && part.End() <= whole.End(); }

// Adds line to table and checks what the table then answers; returns the
// value found (empty when refused).
std::string AddAndCheck(ActionParameterTable& table, const std::string& line, bool decode, bool& accepted) {
    const uint32_t before = table.GetCount();
    accepted = table.Add(ConstData(line), decode);
    if (!accepted) {
        if (table.GetCount() != before) std::abort();
        return std::string();
    }
    if (table.GetCount() != before + 1) std::abort();
    const ConstData name = NameOf(line);
    ConstData value;
    if (!table.Find(name, value)) std::abort();
    if (!Inside(value, table.GetEntry(before).AsConstData()) || value.Length() > line.size()) std::abort();
    if (table.Add(ConstData(line), decode) || table.GetCount() != before + 1) std::abort();
    return MakeString(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool rawAccepted = false, decodedAccepted = false;
    ActionParameterTable raw, decoded;
    const std::string rawValue = AddAndCheck(raw, text, false, rawAccepted);
    const std::string decodedValue = AddAndCheck(decoded, text, true, decodedAccepted);
    if (decodedAccepted && !rawAccepted) std::abort();
    if (decodedAccepted && decodedValue.size() > rawValue.size()) std::abort();
    if (decodedAccepted && rawValue.find('%') == std::string::npos && decodedValue != rawValue) std::abort();

    ActionParameterTable table;
    size_t start = 0, lines = 0;
    uint32_t marked = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool accepted = false;
        AddAndCheck(table, text.substr(start, end - start), (lines & 1) != 0, accepted);
        if (++lines == 4) {
            table.MarkPreDownloadEntries();
            marked = table.GetCount();
        }
        start = end + 1;
    }
    ActionParameterTable copy;
    copy = table;
    if (copy.GetCount() != table.GetCount()) std::abort();
    copy.RemovePreDownloadEntries();
    if (copy.GetCount() != marked) std::abort();
    return 0;
}
