#include "foundation/streams/ChecksumReceiver.h"

#include <atomic>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZIV_CRC_FOLDING 1
#endif

#include "foundation/bytes/ProcessorFeatures.h"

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

// The wide path folds four 64-byte lanes of four blocks each in 512-bit
// registers (VPCLMULQDQ with AVX-512): every block moves past the other
// lanes' blocks, 16 blocks or 2048 bits, per step. 256 bytes is the least
// input it takes; the lanes are then folded into one register, which is
// folded into one block by the 128-bit path's constants.
constexpr uint32_t cWideLanes = 4;
constexpr uint32_t cWideLane = 64;
constexpr uint32_t cWideMinimum = cWideLanes * cWideLane;
constexpr uint32_t cFold2048Low = XPowerModP(2048);
constexpr uint32_t cFold2048High = XPowerModP(2048 + 64);

#define ZIV_WIDE_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))

// Reverses each 16-byte block: the shuffle's indices 15 down to 0 in every
// 128-bit quarter.
ZIV_WIDE_TARGET __m512i BlockReversal() {
    return _mm512_set4_epi64(0x0001020304050607, 0x08090a0b0c0d0e0f, 0x0001020304050607, 0x08090a0b0c0d0e0f);
}

ZIV_WIDE_TARGET __m512i LoadWideLane(const byte* p) {
    // Each 16-byte block reversed on its own, as LoadBlock does.
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), BlockReversal());
}

// Every block of the lane times x^n mod P, plus next (a three-way XOR).
ZIV_WIDE_TARGET __m512i FoldWide(__m512i lane, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lane, k, 0x00), _mm512_clmulepi64_epi128(lane, k, 0x11),
                                     next, 0x96);
}

ZIV_WIDE_TARGET uint32_t AdvanceWideFoldingBlocks(uint32_t r, const byte*& p, const byte* end) {
    const __m512i fold2048 = _mm512_set4_epi64(cFold2048High, cFold2048Low, cFold2048High, cFold2048Low);
    const __m512i fold512 = _mm512_set4_epi64(cFold512High, cFold512Low, cFold512High, cFold512Low);
    // The register joins the first 32 bits of the first block (lane 0's
    // lowest 128 bits).
    __m512i lane0 = _mm512_xor_si512(LoadWideLane(p), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                       static_cast<int>(r), 0, 0, 0));
    __m512i lane1 = LoadWideLane(p + 64);
    __m512i lane2 = LoadWideLane(p + 128);
    __m512i lane3 = LoadWideLane(p + 192);
    p += cWideMinimum;
    for (; end - p >= cWideMinimum; p += cWideMinimum) {
        lane0 = FoldWide(lane0, fold2048, LoadWideLane(p));
        lane1 = FoldWide(lane1, fold2048, LoadWideLane(p + 64));
        lane2 = FoldWide(lane2, fold2048, LoadWideLane(p + 128));
        lane3 = FoldWide(lane3, fold2048, LoadWideLane(p + 192));
    }
    // Each lane moves past the next one's four blocks (512 bits) into it.
    __m512i x = FoldWide(lane0, fold512, lane1);
    x = FoldWide(x, fold512, lane2);
    x = FoldWide(x, fold512, lane3);
    for (; end - p >= cWideLane; p += cWideLane) x = FoldWide(x, fold512, LoadWideLane(p));
    // Four blocks in order, the earliest lowest; 64 bytes with the same
    // register from 0, which the 128-bit path finishes.
    alignas(64) byte rest[cWideLane];
    _mm512_store_si512(rest, _mm512_shuffle_epi8(x, BlockReversal()));
    const byte* q = rest;
    return AdvanceFoldingBlocks(0, q, rest + cWideLane);
}

#undef ZIV_WIDE_TARGET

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
    return ProcessorFeatures::HasCarrylessMultiply();
#else
    return false;
#endif
}

bool ChecksumReceiver::HasWideCarrylessMultiply() {
#ifdef ZIV_CRC_FOLDING
    return ProcessorFeatures::HasWideCarrylessMultiply();
#else
    return false;
#endif
}

ChecksumReceiver::ChecksumReceiver()
    : m_register(cInitialRegister), m_folding(HasCarrylessMultiply()), m_wideFolding(HasWideCarrylessMultiply()) {
    Table();
}

void ChecksumReceiver::Start() { m_register = cInitialRegister; }

void ChecksumReceiver::Receive(ConstData data) {
    if (m_wideFolding) {
        m_register = AdvanceByWideFolding(m_register, data);
    } else {
        m_register = m_folding ? AdvanceByFolding(m_register, data) : AdvanceBySlicing(m_register, data);
    }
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

uint32_t ChecksumReceiver::AdvanceByWideFolding(uint32_t r, ConstData data) {
#ifdef ZIV_CRC_FOLDING
    if (data.Length() < cWideMinimum || !HasWideCarrylessMultiply()) return AdvanceByFolding(r, data);
    const byte* p = data.Start();
    r = AdvanceWideFoldingBlocks(r, p, data.End());
    return AdvanceByFolding(r, ConstData(p, data.End()));
#else
    return AdvanceBySlicing(r, data);
#endif
}
