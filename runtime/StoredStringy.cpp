#include "runtime/StoredStringy.h"

#include "foundation/ByteOrder.h"

namespace {

constexpr byte cOpen = '[';
constexpr byte cClose = ']';
// "[", four bytes of size, "]".
constexpr uint32_t cHeaderLength = 6;

}  // namespace

void WriteStringy(const Stringy& text, FileWriter& writer) {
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
    byte header[cHeaderLength];
    reader >> Data(header, cHeaderLength);
    ConstBuffer in{ConstData(header, cHeaderLength)};
    if (in.ReadByte() != cOpen) throw FormatError();
    uint32_t stored = 0;
    in >> BigEndian<4>(stored);
    if (stored >= cMaxStoredStringLength) throw FormatError();
    if (in.ReadByte() != cClose) throw FormatError();
    byte body[cMaxStoredStringLength];
    reader >> Data(body, stored);
    text = stored < 2 ? Stringy() : Stringy(reinterpret_cast<const char*>(body), stored - 1);
}
