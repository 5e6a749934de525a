// SettingStore: a store of dated settings grouped in subsections; each
// setting holds a value and an effective date, so an older change never
// overwrites a newer one, and a deleted setting keeps its date. The store
// keeps no lock of its own: each registry call holds the configuration lock
// for itself alone, so multi-step operations are not atomic as a whole.
// Subsections, names and values are byte spans. Writes throw
// InvalidSettingName (runtime/SettingName.h) for a subsection or name the
// configuration file cannot hold; a date text that cannot be read throws the
// exception of TextToTime wherever the setting's date is looked at.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

template <class Iterator>
class SettingStore {
public:
    virtual ~SettingStore() = default;
    // An iterator over the settings of the subsection, standing on the first.
    virtual Iterator Iterate(ConstData subsection) = 0;
    // A single-setting iterator, ended when that setting does not exist.
    virtual Iterator Find(ConstData subsection, ConstData name) = 0;
    // Value and date; false (and *older set) when the stored date is later,
    // or when a write fails.
    virtual bool Set(ConstData subsection, ConstData name, ConstData value, Instant when, bool* older) = 0;
    virtual bool SetValueOnly(ConstData subsection, ConstData name, ConstData value) = 0;
    virtual bool SetDateOnly(ConstData subsection, ConstData name, Instant when) = 0;
    // Deletes (force: removes entirely); an older change is accepted as done:
    // true with *older set.
    virtual bool Clear(ConstData subsection, ConstData name, Instant when, bool* older, bool force) = 0;
    virtual bool Flush(ConstData subsection, ConstData name) = 0;
    virtual bool Flush(ConstData subsection) = 0;
    virtual bool Flush() = 0;
    // Removes the effective date of every setting of the subsection, or of
    // every subsection; true when every one succeeded.
    virtual bool ResetDates(ConstData subsection) = 0;
    virtual bool ResetDates() = 0;
    // Removes every setting of the subsection, or of every subsection,
    // entirely; true when every one succeeded.
    virtual bool RemoveSettings(ConstData subsection) = 0;
    virtual bool RemoveSettings() = 0;
};
