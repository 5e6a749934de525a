#include "transport/http/messages/AuthenticationHandler.h"

#include <cstring>
#include <string>

#include "foundation/bytes/Ascii.h"
#include "foundation/streams/Base64Encoder.h"

namespace {

// user, ':', password and the NUL must fit in 256 bytes.
constexpr size_t cMaxCredentialsText = 254;
// The Base64 form of 255 bytes with its NUL.
constexpr size_t cMaxEncodedCredentials = 342;
constexpr size_t cMaxRealm = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsEmpty(const char* text) { return !text || !*text; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text || Ascii::ToLowerCase(static_cast<byte>(*text)) != Ascii::ToLowerCase(static_cast<byte>(*prefix))) return false;
    }
    return true;
}

std::string Base64(const std::string& bytes) {
    std::string out;
    uint32_t bits = 0;
    int bitCount = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            out += Base64Encoder::cAlphabet[(bits >> bitCount) & 0x3F];
        }
    }
    if (bitCount > 0) out += Base64Encoder::cAlphabet[(bits << (6 - bitCount)) & 0x3F];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// Copies at most size-1 bytes and a NUL; false when out is unusable.
bool CopyTerminated(char* out, int size, const std::string& text) {
    if (!out || size <= 0) return false;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return true;
}

}  // namespace

void AuthenticationHandler::Set(const char* newProxyUser, const char* newProxyPassword, const char* newServerUser,
                                const char* newServerPassword, const char* newProxyServer, uint16_t newProxyPort) {
    bool sameProxy = !IsEmpty(newProxyUser) && !IsEmpty(newProxyPassword) && !IsEmpty(newProxyServer) &&
                     newProxyPort == proxyPort && proxyUser == newProxyUser && proxyPassword == newProxyPassword &&
                     proxyServer == newProxyServer;
    if (sameProxy) return;
    proxyAuthorization = Stringy();
    proxyUser = newProxyUser;
    proxyPassword = newProxyPassword;
    serverUser = newServerUser;
    serverPassword = newServerPassword;
    proxyServer = newProxyServer;
    proxyPort = newProxyPort;
}

bool AuthenticationHandler::GetAuthorization(const char* challenge, const char*, const char*, char* out, int outSize,
                                             char* realm, int realmSize, bool mayAnswer, int httpStatus) const {
    if (!mayAnswer || !challenge || !out || outSize <= 0) return false;
    const char* scheme = challenge;
    for (;; ++scheme) {
        while (IsBlank(*scheme)) ++scheme;
        if (!*scheme) return false;
        if (StartsWithNoCase(scheme, "basic")) break;
    }
    const char* after = scheme + 5;
    while (IsBlank(*after)) ++after;
    std::string realmText;
    if (StartsWithNoCase(after, "realm=")) {
        const char* value = after + 6;
        const char* end = std::strchr(value, ',');
        size_t length = end ? static_cast<size_t>(end - value) : std::strlen(value);
        realmText.assign(value, std::min(length, cMaxRealm));
    }
    const Stringy& user = httpStatus == 407 ? proxyUser : serverUser;
    const Stringy& password = httpStatus == 407 ? proxyPassword : serverPassword;
    if (user.IsEmpty() || password.IsEmpty()) return false;
    if (!EncodeBasicAuthorization(out, outSize, user, password)) return false;
    if (realm && realmSize > 0) CopyTerminated(realm, realmSize, realmText);
    return true;
}

bool AuthenticationHandler::EncodeBasicAuthorization(char* out, int outSize, const char* user,
                                                     const char* password) const {
    if (!out || outSize <= 0) return false;
    std::string text = std::string(user ? user : "") + ':' + (password ? password : "");
    if (text.size() - 1 >= cMaxCredentialsText) return false;
    std::string encoded = Base64(text);
    if (encoded.size() + 1 > cMaxEncodedCredentials) return false;
    std::string value = "Basic " + encoded;
    if (value.size() >= static_cast<size_t>(outSize)) return false;
    return CopyTerminated(out, outSize, value);
}
