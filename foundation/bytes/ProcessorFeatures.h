// ProcessorFeatures: what the running processor offers the fast paths that
// choose their code at run time (wide encoders and scanners, CRC folding,
// the SHA-1 instructions). Each answer is asked of the processor once and
// kept; on other architectures every answer is false, so callers take their
// plain paths. Safe from any thread; never throws.
#pragma once

class ProcessorFeatures {
public:
    // AVX2.
    static bool HasAvx2();
    // AVX-512 with its byte and word instructions (F and BW).
    static bool HasAvx512BW();
    // PCLMULQDQ with SSSE3.
    static bool HasCarrylessMultiply();
    // VPCLMULQDQ with AVX-512 F and BW, besides the narrow carry-less multiply.
    static bool HasWideCarrylessMultiply();
    // The SHA extensions with SSSE3 and SSE4.1.
    static bool HasSHA1Instructions();
};
