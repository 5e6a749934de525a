// ChecksumReceiver: a DataReceiver keeping the CRC-32 register of the bytes
// it receives. The checksum is the complement of the register (every user
// takes it itself, or asks Checksum()); the result is CRC-32/BZIP2:
// polynomial 0x04C11DB7, initial value and final XOR 0xFFFFFFFF, neither
// input nor output reflected. (Not zlib's crc32(), which is reflected.)
// Where the processor multiplies without carries (PCLMULQDQ, asked at run
// time) Receive folds 16-byte blocks by carry-less products, in 512-bit
// registers where the processor also has VPCLMULQDQ and AVX-512 (pieces of
// 256 bytes and more); elsewhere, and for pieces under 64 bytes, it slices
// eight bytes at a time through the table. All give the byte table's
// register.
// A receiver belongs to one thread at a time; the shared table it reads is
// built once per process under its lock, then only read, and never freed.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"

class ChecksumReceiver : public DataReceiver {
public:
    static constexpr uint32_t cPolynomial = 0x04C11DB7;
    static constexpr uint32_t cInitialRegister = 0xFFFFFFFF;
    // The table holds this many rows of 256 entries: row 0 is the byte
    // table; rows 1 to 7 let Receive take eight bytes per step
    // (slicing-by-8), with the same results as the byte table.
    static constexpr uint32_t cTableRows = 8;

    // Builds the shared table when it is not built yet.
    ChecksumReceiver();

    using DataReceiver::Receive;
    // Register back to 0xFFFFFFFF.
    void Start() override;
    // For each byte b: register = table[(register >> 24) ^ b] ^ (register << 8).
    void Receive(ConstData data) override;
    void ReceiveEnd() override {}

    uint32_t Register() const { return m_register; }
    // The complement of the register: the CRC of the bytes received since Start.
    uint32_t Checksum() const { return m_register ^ 0xFFFFFFFF; }

    // The shared table (cTableRows x 256 entries); its address is kept after
    // the first call.
    static const uint32_t* Table();
    // Builds the table under its lock unless it is built already; returns it.
    static const uint32_t* MakeTable();

    // The register after the data, from register r: eight bytes at a time
    // through the table; by carry-less folding where the processor has it
    // (slicing where it has not). Receive takes the fastest; tests compare.
    static uint32_t AdvanceBySlicing(uint32_t r, ConstData data);
    static uint32_t AdvanceByFolding(uint32_t r, ConstData data);
    // Folding four 64-byte lanes at a time where the processor has
    // VPCLMULQDQ and AVX-512; AdvanceByFolding elsewhere and for the rest.
    static uint32_t AdvanceByWideFolding(uint32_t r, ConstData data);
    // Whether this processor multiplies without carries (asked once).
    static bool HasCarrylessMultiply();
    // Whether it also multiplies so in 512-bit registers (asked once).
    static bool HasWideCarrylessMultiply();

private:
    uint32_t m_register;
    bool m_folding;
    bool m_wideFolding;
};
