// MastheadPartSet: where the body parts of one masthead lie in its file, as
// byte offsets {first byte, end} of each part's body (end is just behind the
// last byte). A range {0, 0} means the part is absent. A plain value.
#pragma once

#include <cstdint>

struct MastheadPartRange {
    uint32_t first = 0;
    uint32_t end = 0;

    bool IsAbsent() const { return first == 0 && end == 0; }
    uint32_t Length() const { return end - first; }
    friend bool operator==(const MastheadPartRange&, const MastheadPartRange&) = default;
};

struct MastheadPartSet {
    MastheadPartRange bitmap;                 // the image/x-BMP part
    MastheadPartRange description;            // any other text/plain part
    MastheadPartRange operatorList;           // Content-ID "Operator-List"
    MastheadPartRange encryptionCertificate;  // Content-ID "Encryption-Certificate"

    void Clear() { *this = MastheadPartSet(); }
    friend bool operator==(const MastheadPartSet&, const MastheadPartSet&) = default;
};
