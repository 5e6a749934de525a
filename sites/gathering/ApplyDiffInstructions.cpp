#include "sites/gathering/ApplyDiffInstructions.h"

#include <algorithm>

#include "foundation/errors/DebuggableException.h"

namespace {

constexpr uint32_t cPiece = 1024;
constexpr uint32_t cMaxOperand = 0x7FFFFFFF;
constexpr byte cInsert = 0x10;
constexpr byte cSkip = 0x20;
constexpr byte cCopy = 0x40;

// Takes count bytes from what the entry has left; an instruction that needs
// more than is left is malformed, not an invitation to read the next record.
void Consume(uint32_t& remaining, uint32_t count) {
    if (count > remaining) throw FormatError();
    remaining -= count;
}

uint32_t ReadOperand(DataReader& instructions, uint32_t width) {
    byte bytes[4];
    instructions >> Data(bytes, width);
    uint32_t operand = 0;
    for (uint32_t i = width; i-- > 0;) operand = operand << 8 | bytes[i];
    if (operand > cMaxOperand) throw FormatError();
    return operand;
}

void Emit(ConstData piece, DataWriter& output, DataReceiver& digest) {
    output << piece;
    digest.Receive(piece);
}

void Insert(uint32_t count, uint32_t& remaining, DataReader& instructions, DataWriter& output,
            DataReceiver& digest) {
    Consume(remaining, count);
    byte piece[cPiece];
    while (count > 0) {
        uint32_t n = std::min(count, cPiece);
        instructions >> Data(piece, n);
        Emit(ConstData(piece, n), output, digest);
        count -= n;
    }
}

void Copy(uint32_t count, FileReader& current, DataWriter& output, DataReceiver& digest) {
    byte piece[cPiece];
    while (count > 0) {
        uint32_t n = std::min(count, cPiece);
        current >> Data(piece, n);
        Emit(ConstData(piece, n), output, digest);
        count -= n;
    }
}

}  // namespace

void ApplyDiffInstructions(uint32_t entrySize, DataReader& instructions, FileReader& current, DataWriter& output,
                           DataReceiver& digest) {
    uint32_t remaining = entrySize;
    current.SetPosition(0);
    while (remaining > 0) {
        Consume(remaining, 1);
        uint8_t opcode = 0;
        instructions >> LittleEndian<1>(opcode);
        uint32_t width = opcode & 0x0F;
        byte kind = static_cast<byte>(opcode & 0xF0);
        if (width < 1 || width > 4 || (kind != cInsert && kind != cSkip && kind != cCopy)) throw FormatError();
        Consume(remaining, width);
        uint32_t operand = ReadOperand(instructions, width);
        if (kind == cInsert) {
            Insert(operand, remaining, instructions, output, digest);
        } else if (kind == cSkip) {
            current.SetPosition(current.Position() + operand);
        } else {
            Copy(operand, current, output, digest);
        }
    }
}
