#include "foundation/streams/ChecksumReceiver.h"

#include <atomic>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZIV_CRC_FOLDING 1
#endif

namespace {

uint32_t s_table[ChecksumReceiver::cTableRows * 256];
bool s_tableBuilt = false;  // guarded by TableLock()
std::atomic<const uint32_t*> s_tableAddress{nullptr};

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

uint32_t LoadBigEndian(const byte* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

#ifdef ZIV_CRC_FOLDING

// Folding works on 16-byte blocks as polynomials of degree below 128, the
// first byte's highest bit the highest coefficient (the CRC is not
// reflected). Moving a block n bits further on multiplies it by x^n; modulo
// the polynomial that is its high half times x^(n+64) mod P plus its low
// half times x^n mod P, two carry-less products of 32-bit constants that
// leave 96-bit results, so a block always stays within 128 bits.
constexpr uint32_t XPowerModP(uint32_t n) {
    uint64_t r = 1;
    for (uint32_t i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x100000000ull) r ^= 0x100000000ull | ChecksumReceiver::cPolynomial;
    }
    return static_cast<uint32_t>(r);
}

// Four blocks are folded side by side, so the products of one do not wait
// for another's; 64 bytes is also the least input worth the set-up.
constexpr uint32_t cLanes = 4;
constexpr uint32_t cBlock = 16;
constexpr uint32_t cFoldingMinimum = cLanes * cBlock;
// The constants of moving a block past the other lanes' blocks (512 bits)
// and past one block (128 bits).
constexpr uint32_t cFold512Low = XPowerModP(512);
constexpr uint32_t cFold512High = XPowerModP(512 + 64);
constexpr uint32_t cFold128Low = XPowerModP(128);
constexpr uint32_t cFold128High = XPowerModP(128 + 64);

__attribute__((target("pclmul,ssse3"))) __m128i LoadBlock(const byte* p) {
    // Byte 0 to the top, so the 128-bit value is the big-endian number.
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// block * x^n mod P within 128 bits, with k = {x^n mod P, x^(n+64) mod P}.
__attribute__((target("pclmul,ssse3"))) __m128i Fold(__m128i block, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, k, 0x00), _mm_clmulepi64_si128(block, k, 0x11));
}

__attribute__((target("pclmul,ssse3"))) uint32_t AdvanceFoldingBlocks(uint32_t r, const byte*& p, const byte* end) {
    const __m128i fold512 = _mm_set_epi64x(cFold512High, cFold512Low);
    const __m128i fold128 = _mm_set_epi64x(cFold128High, cFold128Low);
    // The register stands for the bytes before; it joins the first 32 bits.
    __m128i lane0 = _mm_xor_si128(LoadBlock(p), _mm_set_epi32(static_cast<int>(r), 0, 0, 0));
    __m128i lane1 = LoadBlock(p + 16);
    __m128i lane2 = LoadBlock(p + 32);
    __m128i lane3 = LoadBlock(p + 48);
    p += cFoldingMinimum;
    for (; end - p >= cFoldingMinimum; p += cFoldingMinimum) {
        lane0 = _mm_xor_si128(Fold(lane0, fold512), LoadBlock(p));
        lane1 = _mm_xor_si128(Fold(lane1, fold512), LoadBlock(p + 16));
        lane2 = _mm_xor_si128(Fold(lane2, fold512), LoadBlock(p + 32));
        lane3 = _mm_xor_si128(Fold(lane3, fold512), LoadBlock(p + 48));
    }
    __m128i x = _mm_xor_si128(Fold(lane0, fold128), lane1);
    x = _mm_xor_si128(Fold(x, fold128), lane2);
    x = _mm_xor_si128(Fold(x, fold128), lane3);
    for (; end - p >= cBlock; p += cBlock) x = _mm_xor_si128(Fold(x, fold128), LoadBlock(p));
    // What is left is a 16-byte message with the same CRC from register 0;
    // the table finishes it.
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    alignas(16) byte rest[cBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(x, reverse));
    return ChecksumReceiver::AdvanceBySlicing(0, ConstData(rest, cBlock));
}

#endif

}  // namespace

const uint32_t* ChecksumReceiver::MakeTable() {
    std::lock_guard<std::mutex> locker(TableLock());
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

bool ChecksumReceiver::HasCarrylessMultiply() {
#ifdef ZIV_CRC_FOLDING
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    }();
    return has;
#else
    return false;
#endif
}

ChecksumReceiver::ChecksumReceiver() : m_register(cInitialRegister), m_folding(HasCarrylessMultiply()) { Table(); }

void ChecksumReceiver::Start() { m_register = cInitialRegister; }

void ChecksumReceiver::Receive(ConstData data) {
    m_register = m_folding ? AdvanceByFolding(m_register, data) : AdvanceBySlicing(m_register, data);
}

uint32_t ChecksumReceiver::AdvanceBySlicing(uint32_t r, ConstData data) {
    const uint32_t* t = Table();
    const byte* p = data.Start();
    const byte* end = data.End();
    while (end - p >= 8) {
        const uint32_t a = r ^ LoadBigEndian(p);
        const uint32_t b = LoadBigEndian(p + 4);
        r = t[7 * 256 + (a >> 24)] ^ t[6 * 256 + ((a >> 16) & 0xFF)] ^ t[5 * 256 + ((a >> 8) & 0xFF)] ^
            t[4 * 256 + (a & 0xFF)] ^ t[3 * 256 + (b >> 24)] ^ t[2 * 256 + ((b >> 16) & 0xFF)] ^
            t[1 * 256 + ((b >> 8) & 0xFF)] ^ t[b & 0xFF];
        p += 8;
    }
    for (; p != end; ++p) r = t[(r >> 24) ^ *p] ^ (r << 8);
    return r;
}

uint32_t ChecksumReceiver::AdvanceByFolding(uint32_t r, ConstData data) {
#ifdef ZIV_CRC_FOLDING
    if (data.Length() < cFoldingMinimum || !HasCarrylessMultiply()) return AdvanceBySlicing(r, data);
    const byte* p = data.Start();
    r = AdvanceFoldingBlocks(r, p, data.End());
    return AdvanceBySlicing(r, ConstData(p, data.End()));
#else
    return AdvanceBySlicing(r, data);
#endif
}
