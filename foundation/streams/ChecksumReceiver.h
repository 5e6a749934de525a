// ChecksumReceiver: a DataReceiver keeping the CRC-32 register of the bytes
// it receives. The checksum is the complement of the register (every user
// takes it itself, or asks Checksum()); the result is CRC-32/BZIP2:
// polynomial 0x04C11DB7, initial value and final XOR 0xFFFFFFFF, neither
// input nor output reflected. (Not zlib's crc32(), which is reflected.)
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

private:
    uint32_t m_register;
    const uint32_t* m_table;
};
