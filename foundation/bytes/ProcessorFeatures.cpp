/*
 * Answers which instruction groups the running processor has. On x86 the first question makes
 * Asked fill one Features record, held in a function-local static, and later questions read their
 * field from it. Elsewhere the answers are constants and nothing is asked.
 */
#include "foundation/bytes/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>

#include "foundation/lifetime/ProcessWide.h"

namespace {

// Not every compiler's __builtin_cpu_supports knows "sha": ask cpuid.
bool AskSHA1Instructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Worked out before the second query, which overwrites c: SSSE3 and SSE4.1 are reported by
    // leaf 1, SHA by leaf 7.
    const bool shuffles = (c & bit_SSSE3) && (c & bit_SSE4_1);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return shuffles && (b & bit_SHA);
}

struct Features {
    bool avx2 = false;
    bool avx512bw = false;
    bool carrylessMultiply = false;
    bool wideCarrylessMultiply = false;
    bool sha1 = false;
};

const Features& Asked() {
    static ProcessWide<const Features> features{[] {
        __builtin_cpu_init();
        Features f;
        f.avx2 = __builtin_cpu_supports("avx2") != 0;
        f.avx512bw = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
        f.carrylessMultiply = __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("ssse3") != 0;
        // Reads two fields set just above, so it must stay after them; moved ahead, it would see
        // their initial false and come out false on every processor.
        f.wideCarrylessMultiply = f.carrylessMultiply && f.avx512bw && __builtin_cpu_supports("vpclmulqdq") != 0;
        f.sha1 = AskSHA1Instructions();
        return f;
    }()};
    return *features;
}

}  // namespace

bool ProcessorFeatures::HasAvx2() { return Asked().avx2; }
bool ProcessorFeatures::HasAvx512BW() { return Asked().avx512bw; }
bool ProcessorFeatures::HasCarrylessMultiply() { return Asked().carrylessMultiply; }
bool ProcessorFeatures::HasWideCarrylessMultiply() { return Asked().wideCarrylessMultiply; }
bool ProcessorFeatures::HasSHA1Instructions() { return Asked().sha1; }

#else

bool ProcessorFeatures::HasAvx2() { return false; }
bool ProcessorFeatures::HasAvx512BW() { return false; }
bool ProcessorFeatures::HasCarrylessMultiply() { return false; }
bool ProcessorFeatures::HasWideCarrylessMultiply() { return false; }
bool ProcessorFeatures::HasSHA1Instructions() { return false; }

#endif
