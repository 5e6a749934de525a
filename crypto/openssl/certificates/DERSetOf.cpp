/*
 * Frames DER elements as one tagged set and takes such a set apart again. Writing adds up the
 * content length first, because the header stands before the content, then emits the sorted
 * elements. Reading turns the header into a content span and lets the caller's reader say how far
 * each element reaches.
 */
#include "crypto/openssl/certificates/DERSetOf.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr byte cIndefiniteLength = 0x80;
// A content length in the long form takes at most four bytes (32-bit spans).
constexpr unsigned cMaxLengthBytes = 4;

// Below 128 the length is its own single byte; above, a count byte comes first. Content of 300
// (0x012C) needs 1 + 2 = 3 bytes.
unsigned LengthFieldSize(unsigned long length) {
    if (length < 0x80) return 1;
    unsigned bytes = 0;
    for (unsigned long rest = length; rest; rest >>= 8) ++bytes;
    return 1 + bytes;
}

unsigned long ContentLength(const std::vector<ConstData>& elements) {
    unsigned long total = 0;
    for (const ConstData& element : elements) total += element.Length();
    return total;
}

bool DEROrder(const ConstData& a, const ConstData& b) {
    return std::lexicographical_compare(a.Start(), a.End(), b.Start(), b.End());
}

// The content span after identifier and length; false when malformed.
// indefinite tells the caller to look for the end-of-contents octets.
bool ReadHeader(ConstData input, ConstData& content, bool& indefinite) {
    if (input.Length() < 2 || input[0] != cDERSetOfIdentifier) return false;
    const byte first = input[1];
    indefinite = first == cIndefiniteLength;
    if (indefinite) {
        content = input.From(2);
        return true;
    }
    if (first < 0x80) {
        if (input.Length() - 2 < first) return false;
        content = input.Sub(2, 2 + first);
        return true;
    }
    const unsigned count = first & 0x7F;
    // The count is 1 to 4 here, since 0x80 was handled above. This test also keeps the subtraction
    // of start below from wrapping.
    if (count > cMaxLengthBytes || input.Length() - 2 < count) return false;
    uint64_t length = 0;
    for (unsigned i = 0; i < count; ++i) length = (length << 8) | input[2 + i];
    const uint32_t start = 2 + count;
    // Compared in 64 bits before the cast. For A1 82 01 2C, start is 4 and length 300, so the
    // input needs at least 304 bytes.
    if (length > input.Length() - start) return false;
    content = input.Sub(start, start + static_cast<uint32_t>(length));
    return true;
}

bool AtEndOfContents(ConstData rest) { return rest.Length() >= 2 && rest[0] == 0 && rest[1] == 0; }

}  // namespace

unsigned long DERSetOfWrittenSize(const std::vector<ConstData>& elements) {
    const unsigned long content = ContentLength(elements);
    return 1 + LengthFieldSize(content) + content;
}

void WriteDERSetOf(Buffer& buffer, const std::vector<ConstData>& elements) {
    const unsigned long content = ContentLength(elements);
    // Checked before the first byte goes out, so a short buffer is left unwritten.
    if (DERSetOfWrittenSize(elements) > buffer.UnusedLength()) std::abort();
    buffer << cDERSetOfIdentifier;
    const unsigned lengthSize = LengthFieldSize(content);
    if (lengthSize == 1) {
        buffer << static_cast<byte>(content);
    } else {
        buffer << static_cast<byte>(0x80 | (lengthSize - 1));
        // Highest byte first: 300 gives 82, then 01 (shift 8) and 2C (shift 0).
        for (unsigned i = lengthSize - 1; i > 0; --i) buffer << static_cast<byte>(content >> (8 * (i - 1)));
    }
    std::vector<ConstData> ordered = elements;
    if (ordered.size() >= 2) std::stable_sort(ordered.begin(), ordered.end(), DEROrder);
    for (const ConstData& element : ordered) buffer << element;
}

bool ReadDERSetOf(ConstData input, const DERSetOfElementReader& readElement) {
    ConstData rest;
    bool indefinite = false;
    if (!ReadHeader(input, rest, indefinite)) return false;
    while (!rest.IsEmpty()) {
        // Tested before the reader is called, which would otherwise be handed the two closing
        // zeros as an element.
        if (indefinite && AtEndOfContents(rest)) return true;
        const uint32_t used = readElement(rest);
        // A reader that took nothing would keep this loop running forever, and one that took too
        // much would move past the span.
        if (used == 0 || used > rest.Length()) return false;
        rest = rest.From(used);
    }
    return true;
}
