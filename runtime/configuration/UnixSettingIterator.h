// UnixSettingIterator: walks the dated settings of a store in the order of
// their sections in the configuration file, standing on one setting at a
// time (a fresh UnixSetting, nothing loaded yet). It keeps an enumeration
// handle of the registry layer across calls without holding the
// configuration lock; writes made while walking only update or append table
// entries, so the walk goes on correctly (a reload of the tables does not
// keep the handle). The prefix is compared byte for byte, letter case
// included. An iterator belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "runtime/configuration/RegImpSetting.h"

class UnixSettingIterator {
public:
    // Every setting "<root>\<subsection>\<name>" of every subsection; deeper
    // sections and sections with one component after the root are skipped.
    UnixSettingIterator(int32_t rootKey, ConstData rootPath);
    // Every setting "<root>\<subsection>\<name>" of one subsection (an empty
    // subsection means every subsection, as above).
    UnixSettingIterator(int32_t rootKey, ConstData rootPath, ConstData subsection);
    // Only that one setting; ended at once when it does not exist.
    UnixSettingIterator(int32_t rootKey, ConstData rootPath, ConstData subsection, ConstData name);

    bool Ended() const { return m_ended; }
    // The setting the iterator stands on; only while not ended.
    UnixSetting& Current() { return m_current; }
    // Moves to the next setting, or ends. Nothing once ended.
    void Next();
    UnixSettingIterator& operator++() {
        Next();
        return *this;
    }

private:
    int32_t m_rootKey;
    int32_t m_handle = -1;
    Stringy m_rootPath;
    Stringy m_subsection;
    bool m_single = false;
    bool m_ended = false;
    UnixSetting m_current;
};
