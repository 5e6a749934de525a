#include "crypto/signed/SignatureSplitter.h"

#include <cstring>

#include "crypto/signed/BreakCheckAhead.h"
#include "foundation/streams/LineCutter.h"

namespace {

const byte cCRLF[] = {0x0D, 0x0A};

// The slice of a run that is checked and then digested while still in cache.
// Before the digests take a slice, the slice three on (two past the next
// check) is asked into the second-level cache, line by line: fetching it
// overlaps the digest work of the slices between, and its check finds it
// there. Nearer, its lines come too late for the check, which then waits on
// memory while the SHA-1 pass it is measured against does not; asked into
// the first-level cache, or fewer lines asked, the check waits longer
// (measured with SignedMessageBench).
constexpr size_t cCanonicalSlice = 4096;
constexpr size_t cFetchDistance = 2 * cCanonicalSlice;
constexpr size_t cCacheLine = 64;
constexpr int cSecondLevelCache = 2;  // __builtin_prefetch's locality for it

// From this length on a run's check goes ahead on a thread of its own: the
// thread's start and end cost about what the check costs the digest on a
// megabyte (measured with SignedMessageBench).
constexpr size_t cCheckAheadRun = 2u << 20;

}  // namespace

void SignatureSplitter::PassOnDigested() {
    if (m_digestLength == 0) return;
    const uint32_t length = m_digestLength;
    m_digestLength = 0;
    m_digests->Receive(ConstData(m_digestArea, length));
}

void SignatureSplitter::Digest(ConstData bytes) {
    if (bytes.Length() > cDigestArea - m_digestLength) {
        PassOnDigested();
        if (bytes.Length() >= cDigestArea) {
            m_digests->Receive(bytes);
            return;
        }
    }
    std::memcpy(m_digestArea + m_digestLength, bytes.Start(), bytes.Length());
    m_digestLength += bytes.Length();
}

void SignatureSplitter::DigestFetchingAhead(const byte* from, const byte* to, const byte* end) {
    const size_t left = static_cast<size_t>(end - to);
    const byte* const aheadStart = left > cFetchDistance ? to + cFetchDistance : end;
    const byte* const aheadEnd = left > cFetchDistance + cCanonicalSlice ? aheadStart + cCanonicalSlice : end;
    for (const byte* ahead = aheadStart; ahead < aheadEnd; ahead += cCacheLine)
        __builtin_prefetch(ahead, 0, cSecondLevelCache);
    m_digests->Receive(ConstData(from, to));
}

void SignatureSplitter::Start(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->Start(position);
        return;
    }
    m_begin = m_end = position;
    m_content->Start(position);
    m_digestLength = 0;
    m_digests->Start();
}

void SignatureSplitter::Receive(ConstData text) {
    if (!m_firstPart) {
        m_signatures->Receive(text);
        return;
    }
    m_content->Receive(text);
    if (!text.IsEmpty()) Digest(text);
}

void SignatureSplitter::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (!m_firstPart) {
        m_signatures->ReceiveLineBreak(lineBreak);
        return;
    }
    m_content->ReceiveLineBreak(lineBreak);
    Digest(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
}

void SignatureSplitter::ReceiveLines(ConstData lines, uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveLines(lines, position);
        return;
    }
    m_content->ReceiveLines(lines, position);
    const byte* const start = lines.Start();
    const byte* const end = lines.End();
    const byte* p = start;
    BreakCheckAhead ahead;
    if (static_cast<size_t>(end - start) >= cCheckAheadRun && ahead.Start(start, end)) {
        PassOnDigested();
        while (p != end) {
            const byte* const passed = ahead.WaitPast(p);
            if (passed == p) break;
            m_digests->Receive(ConstData(p, passed));
            p = passed;
        }
        ahead.Finish();
    }
    while (p != end) {
        const byte* sliceEnd = static_cast<size_t>(end - p) > cCanonicalSlice ? p + cCanonicalSlice : end;
        // A slice never ends between the CR and LF of a pair.
        if (sliceEnd != end && sliceEnd[-1] == 0x0D) ++sliceEnd;
        if (!LineCutter::AllBreaksCRLF(start, p, sliceEnd, end)) break;
        if (static_cast<size_t>(sliceEnd - p) >= cCanonicalSlice) {
            PassOnDigested();
            DigestFetchingAhead(p, sliceEnd, end);
        } else {
            Digest(ConstData(p, sliceEnd));
        }
        p = sliceEnd;
    }
    // The rest line by line, each break as CR LF; p is never inside a break.
    while (p != end) {
        const byte* lineBreak = LineCutter::FindBreak(p, end);
        if (lineBreak != p) Digest(ConstData(p, lineBreak));
        if (lineBreak == end) break;
        Digest(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
        p = lineBreak + LineCutter::BreakLength(lineBreak, end);
    }
}

void SignatureSplitter::ReceiveEnd(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveEnd(position);
        return;
    }
    m_content->ReceiveEnd(position);
    PassOnDigested();
    m_digests->ReceiveEnd();
    m_end = position;
    m_firstPart = false;
}
