// Keeping credentials out of the client log and the event-message file.
// Settings may hold passwords (the proxy password, the wake-on-LAN subnet
// password) and URLs may carry user information ("http://user:pw@relay/");
// every text built from a setting or a relay address for a log line passes
// through these first. Pure functions; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

// What a withheld credential is written as.
constexpr const char* cRedactedText = "***";

// True for the catalogued settings marked secret and for any setting name
// that names a credential: one holding "pass", "secret", "credential" or
// "token", ASCII case ignored. A null name is not secret.
bool IsSecretSettingName(const char* key);

// The text with the user information of every URL in it ("scheme://" then
// user information up to the last "@" of the authority) replaced by "***";
// the rest of the text byte for byte. A text without such URLs is unchanged.
Stringy RedactUrlCredentials(ConstData text);

// A relay address as a log may show it: a URL as RedactUrlCredentials does;
// a text without "://" is taken as an authority ("user:pw@host:port/..."),
// whose user information up to the last "@" before any "/", "?" or "#"
// becomes "***".
Stringy RedactAddressCredentials(ConstData text);

// A setting's value as a log may show it: "***" for a secret setting (an
// empty value stays empty), otherwise the value with URL credentials redacted.
Stringy LoggableSettingValue(const char* key, ConstData value);
