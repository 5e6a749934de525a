// The option section of plain keys: each option is the key of that name in
// one configuration-file section (the global options, the client register
// and two relay-side sections). Numbers are decimal text, yes/no "0" or "1",
// paths their full text. Texts of any length are read whole. Setters throw
// InvalidSettingName for a name the file cannot hold as a key. Made once per
// section; each operation is one registry call under the configuration lock.
#pragma once

#include <cstdint>

#include "runtime/configuration/SubsectionStore.h"

namespace UnixPlatform {

class UnixZIVSubsectionStore : public SubsectionStore {
public:
    UnixZIVSubsectionStore(int32_t rootKey, ConstData sectionPath);

    const Stringy& SectionPath() const { return m_section; }

    Stringy GetString(ConstCString name, bool& found) override;
    bool SetString(ConstCString name, ConstData text) override;
    bool SetStringValueOnly(ConstCString name, ConstData text) override { return SetString(name, text); }
    // The strtoul rule of GetRegUint32; found when the key exists.
    uint32_t GetUInt32(ConstCString name, bool& found) override;
    bool SetUInt32(ConstCString name, uint32_t value) override;
    // Strict decimal digits (GetRegUint64); the flag is ignored.
    uint64_t GetUInt64(ConstCString name, bool& found, bool flag) override;
    bool SetUInt64(ConstCString name, uint64_t value) override;
    // True when the number (strtoul rule) is above 0.
    bool GetBool(ConstCString name, bool& found) override;
    bool SetBool(ConstCString name, bool value) override;
    FileLocation GetFileLocation(ConstCString name, bool& found) override;
    bool SetFileLocation(ConstCString name, const FileLocation& location) override;
    bool Flush(ConstCString) override { return true; }
    bool Flush() override { return true; }
    bool ResetDates() override { return true; }

private:
    int32_t m_rootKey;
    Stringy m_section;
};

}  // namespace UnixPlatform
