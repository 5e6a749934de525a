// ZIVSubsectionSettings: the option section over one subsection of a dated
// setting store; each option is a dated setting of that subsection. Reads
// find the setting (a deleted one is not found); writes date the change now
// (Instant::Now). Numbers must be whole decimal numerals within their width
// and yes/no options 0 or 1, else the option reads as not found. Writes throw
// InvalidSettingName for a name the file cannot hold; a date text that
// cannot be read throws the exception of TextToTime. Made once per
// subsection; under the rules of SettingStore.
#pragma once

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/time/Instant.h"
#include "foundation/bytes/Numeral.h"
#include "runtime/configuration/SettingStore.h"
#include "runtime/configuration/SubsectionStore.h"
#include "runtime/configuration/UnixSettingIterator.h"

template <class Store>
class ZIVSubsectionSettings : public SubsectionStore {
public:
    ZIVSubsectionSettings(Store& store, ConstData subsection) : m_store(store), m_subsection(subsection) {}

    Store& GetStore() const { return m_store; }
    const Stringy& Subsection() const { return m_subsection; }

    Stringy GetString(ConstCString name, bool& found) override {
        auto it = m_store.Find(m_subsection.AsConstData(), name);
        found = !it.Ended() && !it.Current().Deleted();
        return found ? it.Current().Value() : Stringy();
    }
    bool SetString(ConstCString name, ConstData text) override {
        return m_store.Set(m_subsection.AsConstData(), name, text, Instant::Now(), nullptr);
    }
    bool SetStringValueOnly(ConstCString name, ConstData text) override {
        return m_store.SetValueOnly(m_subsection.AsConstData(), name, text);
    }
    uint32_t GetUInt32(ConstCString name, bool& found) override {
        Stringy text = GetString(name, found);
        if (!found) return 0;
        try {
            return ReadAsciiDecimalNumeral(text.AsConstData());
        } catch (const NotANumeral&) {
            // Not a number: counts as no value, below.
        } catch (const NumeralTooLarge&) {
            // Too large to be this value: counts as none, below.
        }
        found = false;
        return 0;
    }
    bool SetUInt32(ConstCString name, uint32_t value) override { return SetString(name, Numeral(value).Text()); }
    uint64_t GetUInt64(ConstCString name, bool& found, bool) override {
        Stringy text = GetString(name, found);
        if (!found) return 0;
        try {
            return ReadAsciiDecimalNumeral64(text.AsConstData());
        } catch (const NotANumeral&) {
            // Not a number: counts as no value, below.
        } catch (const NumeralTooLarge&) {
            // Too large to be this value: counts as none, below.
        }
        found = false;
        return 0;
    }
    bool SetUInt64(ConstCString name, uint64_t value) override {
        return SetString(name, Numeral(static_cast<unsigned long long>(value)).Text());
    }
    bool GetBool(ConstCString name, bool& found) override {
        uint32_t value = GetUInt32(name, found);
        if (found && value > 1) found = false;
        return found && value == 1;
    }
    bool SetBool(ConstCString name, bool value) override { return SetUInt32(name, value ? 1 : 0); }
    FileLocation GetFileLocation(ConstCString name, bool& found) override {
        Stringy text = GetString(name, found);
        return found ? FileLocation(text.CString()) : FileLocation();
    }
    bool SetFileLocation(ConstCString name, const FileLocation& location) override {
        return SetString(name, ConstData(location.FullPathName()));
    }
    bool Flush(ConstCString name) override {
        m_store.Flush(m_subsection.AsConstData(), name);
        return true;
    }
    bool Flush() override {
        m_store.Flush(m_subsection.AsConstData());
        return true;
    }
    bool ResetDates() override { return m_store.ResetDates(m_subsection.AsConstData()); }

private:
    Store& m_store;
    Stringy m_subsection;
};
