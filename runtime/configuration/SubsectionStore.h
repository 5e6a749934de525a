// SubsectionStore: a typed view of one group of options, read and written by
// option name as text, 32- and 64-bit numbers, yes/no and paths. Two kinds:
// plain keys in one configuration-file section (UnixZIVSubsectionStore) and
// dated settings of one subsection of a dated store (ZIVSubsectionSettings).
// Setters return true on success; readers say through found whether the
// option was there. The stores keep no lock of their own (see SettingStore);
// they are made once and live until the process ends.
#pragma once

#include <cstdint>

#include "foundation/strings/ConstCString.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

class SubsectionStore {
public:
    virtual ~SubsectionStore() = default;
    // The text, or empty when not found.
    virtual Stringy GetString(ConstCString name, bool& found) = 0;
    virtual bool SetString(ConstCString name, ConstData text) = 0;
    // For a dated setting, the value without touching its effective date.
    virtual bool SetStringValueOnly(ConstCString name, ConstData text) = 0;
    virtual uint32_t GetUInt32(ConstCString name, bool& found) = 0;
    virtual bool SetUInt32(ConstCString name, uint32_t value) = 0;
    // The flag has no effect.
    virtual uint64_t GetUInt64(ConstCString name, bool& found, bool flag) = 0;
    virtual bool SetUInt64(ConstCString name, uint64_t value) = 0;
    virtual bool GetBool(ConstCString name, bool& found) = 0;
    virtual bool SetBool(ConstCString name, bool value) = 0;
    // An empty location when not found.
    virtual FileLocation GetFileLocation(ConstCString name, bool& found) = 0;
    virtual bool SetFileLocation(ConstCString name, const FileLocation& location) = 0;
    virtual bool Flush(ConstCString name) = 0;
    virtual bool Flush() = 0;
    virtual bool ResetDates() = 0;

    // Single typed reads with a fallback; nothing is written back.
    Stringy GetStringWithDefault(ConstCString name, ConstData fallback);
    uint32_t GetUInt32WithDefault(ConstCString name, uint32_t fallback);
    // The number when found and minimum <= number <= maximum, else the fallback.
    uint32_t GetUInt32WithMinMaxDefault(ConstCString name, uint32_t minimum, uint32_t maximum, uint32_t fallback);
    uint64_t GetUInt64WithDefault(ConstCString name, uint64_t fallback, bool flag);
    uint64_t GetUInt64WithMinMaxDefault(ConstCString name, uint64_t minimum, uint64_t maximum, uint64_t fallback,
                                        bool flag);
    bool GetBoolWithDefault(ConstCString name, bool fallback);
    FileLocation GetFileLocationWithDefault(ConstCString name, const FileLocation& fallback);
};
