// ApplyDiffInstructions: rebuilds one file from its current version and the
// difference instructions of a difference archive entry. An instruction is
// an opcode byte whose high four bits select insert (0x10: the next operand
// bytes of the stream go to the output), skip (0x20: the current file's read
// position moves on by the operand) or copy (0x40: operand bytes of the
// current file, from its read position, go to the output), and whose low
// four bits give the operand's width, 1 to 4 bytes, little-endian, at most
// 0x7FFFFFFF. The current file's read position starts at 0. Every byte
// written goes to the output and to the digest, in pieces of at most 1024
// bytes. Main thread; nothing is kept between calls.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/DataWriter.h"
#include "runtime/files/FileReader.h"

// Reads exactly entrySize bytes of instructions from the stream. Throws
// FormatError for an unknown opcode, a width outside 1 to 4, an operand
// above 0x7FFFFFFF, and for an opcode, operand or inserted run that would
// pass the entry's remaining bytes (so an entry never reads into the next
// record); the stream's exception when it ends early; the file layer's
// EndOfFileError when a copy reaches past the current file's end; and what
// the output and the digest throw. The caller discards the output then.
void ApplyDiffInstructions(uint32_t entrySize, DataReader& instructions, FileReader& current, DataWriter& output,
                           DataReceiver& digest);
