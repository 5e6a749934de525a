// RegImpSetting: one dated setting of the configuration file, the section
// "<base path>\<name>" with the keys "value" and "effective date", made for
// one operation and then dropped. What it loads it keeps only for that
// operation. The four states of a setting:
//   value and date   exists, effective since the date
//   value, no date   exists with no date (any later write is accepted)
//   date, no value   deleted at the date (exists, deleted)
//   neither          does not exist
// UnixSetting is the configuration-file implementation. Each registry call
// holds the configuration lock for itself alone; a dated write (SetValue, an
// unforced Delete) is one call that saves value and date together and
// compares the dates again in the save, against what other processes saved
// since this one loaded the file. An object belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "foundation/strings/Stringy.h"

class RegImpSetting {
public:
    static constexpr char cValueString[] = "value";
    static constexpr char cEffectiveDateString[] = "effective date";

    // Section path = basePath, "\", name; nothing loaded yet; value empty,
    // date absent (Instant::Never()).
    RegImpSetting(int32_t rootKey, ConstData basePath, ConstData name);
    virtual ~RegImpSetting() = default;
    RegImpSetting(const RegImpSetting&) = default;
    RegImpSetting& operator=(const RegImpSetting&) = default;

    const Stringy& SectionPath() const { return m_section; }
    const Stringy& Name() const { return m_name; }

    // The value text, loaded once; empty when absent.
    const Stringy& Value();
    // The effective date, loaded once; Instant::Never() when absent. A date
    // text that TextToTime refuses throws its exception (Exists, Deleted and
    // every write that compares dates pass it on too).
    Instant Date();
    bool HasValue();
    bool HasDate();
    // A value or an effective date.
    bool Exists();
    // An effective date and no value.
    bool Deleted();

    // Writes value and date unless the stored date (as the file has it at
    // the save) is later than when: then *older (when given) is set and the
    // result is false, nothing written.
    // An equal date is accepted. False when a write fails (also when the
    // registry layer refuses the section path, see runtime/SettingName.h;
    // the stores check names first and throw InvalidSettingName).
    bool SetValue(ConstData value, Instant when, bool* older);
    // Only the "value" key, or only the "effective date" key, without any
    // date comparison.
    bool SetValueOnly(ConstData value);
    bool SetDateOnly(Instant when);
    // Without force: removes the value and dates the deletion when, unless
    // the stored date is later (then *older is set and the result is true,
    // nothing written). With force: both keys go and the setting no longer
    // exists. False when a removal or write fails.
    bool Delete(Instant when, bool* older, bool force);

    // Removes the "effective date" key; the result of the save. A deleted
    // setting is then gone entirely; a value then accepts any date.
    virtual bool ResetDate() = 0;

protected:
    enum : uint8_t { cNotKnown = 0, cYes = 1, cNo = 2 };

    // Set m_value / m_date and their states from the file.
    virtual void LoadValue() = 0;
    virtual void LoadDate() = 0;
    virtual void LoadUncachedValueAndDate() = 0;
    // Makes sure the setting's section exists before a write.
    virtual void ForceSettingCreation() = 0;
    // Removes the "value" key; the result of the save.
    virtual bool DeleteValueInternal() = 0;

    void ForgetStates();

    int32_t m_rootKey;
    Stringy m_section;
    Stringy m_name;
    uint8_t m_exists = cNotKnown;
    uint8_t m_deleted = cNotKnown;
    uint8_t m_valueState = cNotKnown;
    uint8_t m_dateState = cNotKnown;
    Stringy m_value;
    Instant m_date = Instant::Never();
};

// The dated setting kept in the configuration file.
class UnixSetting : public RegImpSetting {
public:
    using RegImpSetting::RegImpSetting;

    bool ResetDate() override;

protected:
    void LoadValue() override;
    void LoadDate() override;
    void LoadUncachedValueAndDate() override;
    // Nothing: a section is made by its first write.
    void ForceSettingCreation() override {}
    bool DeleteValueInternal() override;
};
