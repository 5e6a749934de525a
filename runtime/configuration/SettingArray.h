// SettingArray: the values of one subsection of the dated setting store
// (UnixPlatform::ZIVSettingStore), read once when it is made, in the order
// of their sections in the configuration file; deleted settings are left
// out. Subsystems read the "Administrators" and "CustomSites" lists this way.
// A plain owned value; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/strings/Stringy.h"

// An index at or past the count; caught by type only.
struct BadIndex {};

// The values of a subsection, in an array whose elements never move.
using SettingValues = ExtensibleArray<Stringy, 8>;

class SettingArray {
public:
    // A null subsection reads nothing.
    explicit SettingArray(const char* subsection);

    uint32_t GetCount() const { return m_values.GetLength(); }
    // Throws BadIndex when i is not below the count.
    const Stringy& Get(uint32_t i) const;
    // Whether a value equals the text byte for byte.
    bool Find(ConstData text) const;

private:
    SettingValues m_values;
};

// Appends the value of every setting of the subsection that exists and is
// not deleted, in enumeration order; a null subsection appends nothing.
void ReadSettingArray(const char* subsection, SettingValues& array);
