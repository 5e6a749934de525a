// Bytes as lower-case hex text and back, as the tests send them to the Python
// oracles and as the fuzz targets print what they found: any byte survives a
// text line or a command-line argument. Plain header (no test framework), so
// the fuzz targets may include it too; pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// Two lower-case hex digits a byte; "" for no bytes.
inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// As Hex, but "-" for no bytes: how the oracles spell an empty field.
inline std::string HexOrDash(std::string_view bytes) { return bytes.empty() ? "-" : Hex(bytes); }

// One request line of a line-driven oracle: "op hex\n" ("op -\n" for no bytes).
inline std::string HexLine(const char* op, std::string_view bytes) {
    return std::string(op) + ' ' + HexOrDash(bytes) + '\n';
}

// The bytes of a hex text, read in pairs of digits (an odd last digit is ignored).
inline std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace testsupport
