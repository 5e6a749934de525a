// The client-setting accessors: a client setting named N ("_ZIVClient_",
// an area, "_" and a name) is the dated setting N of the "Client"
// subsection, the section "Software\Tavrel\VornixClient\Settings\Client\N"
// with the keys "value" and "effective date". Numbers are read with range
// correction: a value out of range or not a number is corrected and the
// corrected value written back (the effective date stays as it was). Any
// thread; each registry call holds the configuration lock for itself.
//
// Every accessor throws InvalidSettingName (runtime/SettingName.h) for a
// name the configuration file cannot hold, and the exception of TextToTime
// when the setting's effective date is no readable date-time text.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

// found: the setting has a value (exists, not deleted). True, with the text
// and its NUL copied, when found and the text is at most size - 2 bytes long.
bool GetSettingValueString(const char* name, char* buffer, uint32_t size, bool& found);
// Stores the text with the effective date now; false when the stored date is
// later than now (nothing written) or a write fails.
bool SetSettingValueString(const char* name, const char* text);

// Reads the value as a decimal number (leading spaces skipped) into value:
//   no value (missing or deleted)       default, false, nothing written
//   empty or only spaces                default, true, nothing written
//   31 characters or more               default, written back
//   above maximum                       maximum, written back
//   any other character (a sign, a
//   letter, a space after a digit)      default (or minimum), written back
//   below minimum                       minimum, written back
// A write-back rewrites only the value; the result is then its success.
bool GetSettingValueNumeric(const char* name, uint32_t& value, uint32_t minimum, uint32_t maximum,
                            uint32_t fallback);
// SetSettingValueString of the decimal text.
bool SetSettingValueNumeric(const char* name, uint32_t value);
// GetSettingValueNumeric between 0 and 1; true and the value when that
// succeeds, else the default and false.
bool GetSettingValueBoolean(const char* name, bool& value, bool fallback);
bool SetSettingValueBoolean(const char* name, bool value);
// The value as a path (true), else the default (false).
bool GetSettingValueFileLocation(const char* name, FileLocation& location, const FileLocation& fallback);
bool SetSettingValueFileLocation(const char* name, const FileLocation& location);

// found: the setting exists (a value or an effective date). True when it has
// an effective date that reads as a date-time and whose text in zone +0000
// ("Tue, 15 Dec 2026 13:59:36 +0000") and its NUL fit the buffer.
bool GetSettingDateString(const char* name, char* buffer, uint32_t size, bool& found);
// Reads the text with TextToTime (its exception passes to the caller) and,
// when the setting exists, stores only its effective date; false when the
// setting does not exist or the write fails.
bool SetSettingDateString(const char* name, const char* text);
