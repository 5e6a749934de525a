#include "runtime/storage/StoredStringy.h"

#include "foundation/bytes/ByteOrder.h"

namespace {

constexpr byte cOpen = '[';
constexpr byte cClose = ']';
// "[", four bytes of size, "]".
constexpr uint32_t cHeaderLength = 6;

}  // namespace

void WriteStringy(const Stringy& text, DataWriter& writer) {
    const uint32_t length = text.GetLength();
    if (length >= cMaxStoredStringLength - 1) throw FormatError();
    const uint32_t stored = length + 1;
    byte record[cHeaderLength + cMaxStoredStringLength];
    Buffer out(Data(record, cHeaderLength + stored));
    out << cOpen << BigEndian<4>(stored) << cClose;
    if (length > 0) out << ConstData(text.CString(), length);
    out << byte(0);
    writer << out.Used();
}

void ReadStringy(Stringy& text, FileReader& reader) {
    // Field by field, so a wrong bracket is a FormatError even when the
    // record is cut short after it.
    byte bracket = 0;
    reader >> Data(&bracket, 1u);
    if (bracket != cOpen) throw FormatError();
    byte size[4];
    reader >> Data(size, 4u);
    ConstBuffer in{ConstData(size, 4u)};
    uint32_t stored = 0;
    in >> BigEndian<4>(stored);
    if (stored >= cMaxStoredStringLength) throw FormatError();
    reader >> Data(&bracket, 1u);
    if (bracket != cClose) throw FormatError();
    byte body[cMaxStoredStringLength];
    reader >> Data(body, stored);
    text = stored < 2 ? Stringy() : Stringy(reinterpret_cast<const char*>(body), stored - 1);
}
