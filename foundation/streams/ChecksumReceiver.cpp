#include "foundation/streams/ChecksumReceiver.h"

#include <atomic>

#include "runtime/threads/CriticalSectionPL.h"

namespace {

uint32_t s_table[ChecksumReceiver::cTableRows * 256];
bool s_tableBuilt = false;  // guarded by TableLock()
std::atomic<const uint32_t*> s_tableAddress{nullptr};

CriticalSectionPL& TableLock() {
    static CriticalSectionPL lock;
    return lock;
}

uint32_t LoadBigEndian(const byte* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

const uint32_t* ChecksumReceiver::MakeTable() {
    AccessLocker locker(TableLock());
    if (s_tableBuilt) return s_table;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int step = 0; step < 8; ++step) c = (c << 1) ^ ((c & 0x80000000) ? cPolynomial : 0);
        s_table[i] = c;
    }
    // Row k advances a byte followed by k zero bytes.
    for (uint32_t row = 1; row < cTableRows; ++row) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = s_table[(row - 1) * 256 + i];
            s_table[row * 256 + i] = (previous << 8) ^ s_table[previous >> 24];
        }
    }
    s_tableBuilt = true;
    return s_table;
}

const uint32_t* ChecksumReceiver::Table() {
    const uint32_t* table = s_tableAddress.load(std::memory_order_acquire);
    if (table) return table;
    table = MakeTable();
    s_tableAddress.store(table, std::memory_order_release);
    return table;
}

ChecksumReceiver::ChecksumReceiver() : m_register(cInitialRegister), m_table(Table()) {}

void ChecksumReceiver::Start() { m_register = cInitialRegister; }

void ChecksumReceiver::Receive(ConstData data) {
    const uint32_t* t = m_table;
    const byte* p = data.Start();
    const byte* end = data.End();
    uint32_t r = m_register;
    while (end - p >= 8) {
        const uint32_t a = r ^ LoadBigEndian(p);
        const uint32_t b = LoadBigEndian(p + 4);
        r = t[7 * 256 + (a >> 24)] ^ t[6 * 256 + ((a >> 16) & 0xFF)] ^ t[5 * 256 + ((a >> 8) & 0xFF)] ^
            t[4 * 256 + (a & 0xFF)] ^ t[3 * 256 + (b >> 24)] ^ t[2 * 256 + ((b >> 16) & 0xFF)] ^
            t[1 * 256 + ((b >> 8) & 0xFF)] ^ t[b & 0xFF];
        p += 8;
    }
    for (; p != end; ++p) r = t[(r >> 24) ^ *p] ^ (r << 8);
    m_register = r;
}
