// The configuration-file store of dated settings: the setting N of
// subsection S under the root path R is the section "R\S\N" with the keys
// "value" and "effective date". Made once per root by the store accessors
// (runtime/SettingStores.h) and living until the process ends; any thread,
// under the rules of SettingStore.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "runtime/configuration/SettingStore.h"
#include "runtime/configuration/UnixSettingIterator.h"

namespace UnixPlatform {

class UnixSettingStore : public SettingStore<UnixSettingIterator> {
public:
    UnixSettingStore(int32_t rootKey, ConstData rootPath);

    const Stringy& RootPath() const { return m_rootPath; }

    UnixSettingIterator Iterate(ConstData subsection) override;
    UnixSettingIterator Find(ConstData subsection, ConstData name) override;
    bool Set(ConstData subsection, ConstData name, ConstData value, Instant when, bool* older) override;
    bool SetValueOnly(ConstData subsection, ConstData name, ConstData value) override;
    bool SetDateOnly(ConstData subsection, ConstData name, Instant when) override;
    bool Clear(ConstData subsection, ConstData name, Instant when, bool* older, bool force) override;
    // Nothing to flush: every write saves the file.
    bool Flush(ConstData, ConstData) override { return true; }
    bool Flush(ConstData) override { return true; }
    bool Flush() override { return true; }
    bool ResetDates(ConstData subsection) override;
    bool ResetDates() override;
    bool RemoveSettings(ConstData subsection) override;
    bool RemoveSettings() override;
    // The settings of every subsection, standing on the first.
    UnixSettingIterator IterateAll();

private:
    UnixSetting Setting(ConstData subsection, ConstData name) const;

    int32_t m_rootKey;
    Stringy m_rootPath;
};

}  // namespace UnixPlatform
