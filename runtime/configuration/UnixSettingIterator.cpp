#include "runtime/configuration/UnixSettingIterator.h"

#include <cstring>

#include "runtime/configuration/ConfigurationRegistry.h"

namespace {

constexpr char cUnixRegSeparator = '\\';

Stringy Join(const Stringy& a, ConstData b) {
    Stringy joined = a;
    joined += cUnixRegSeparator;
    joined += b;
    return joined;
}

// The next section name after the handle, copied under the lock; false at the end.
bool NextSectionName(int32_t rootKey, int32_t& handle, Stringy& name) {
    AccessLocker locker(ConfigurationLock());
    const char* view = nullptr;
    if (!GetRegNextSectionName(rootKey, handle, view)) return false;
    name = view;
    return true;
}

}  // namespace

UnixSettingIterator::UnixSettingIterator(int32_t rootKey, ConstData rootPath)
    : UnixSettingIterator(rootKey, rootPath, ConstData()) {}

UnixSettingIterator::UnixSettingIterator(int32_t rootKey, ConstData rootPath, ConstData subsection)
    : m_rootKey(rootKey), m_rootPath(rootPath), m_subsection(subsection), m_current(rootKey, rootPath, ConstData()) {
    Next();
}

UnixSettingIterator::UnixSettingIterator(int32_t rootKey, ConstData rootPath, ConstData subsection, ConstData name)
    : m_rootKey(rootKey),
      m_rootPath(rootPath),
      m_subsection(subsection),
      m_single(true),
      m_current(rootKey, Join(Stringy(rootPath), subsection).AsConstData(), name) {
    m_ended = !m_current.Exists();
}

void UnixSettingIterator::Next() {
    if (m_ended) return;
    if (m_single) {
        m_ended = true;
        return;
    }
    Stringy prefix = m_subsection.IsEmpty() ? m_rootPath : Join(m_rootPath, m_subsection.AsConstData());
    prefix += cUnixRegSeparator;
    Stringy name;
    while (NextSectionName(m_rootKey, m_handle, name)) {
        if (!name.StartsWith(prefix)) continue;
        ConstData rest = name.AsConstData().From(prefix.GetLength());
        const byte* separator =
            static_cast<const byte*>(std::memchr(rest.Start(), cUnixRegSeparator, rest.Length()));
        if (!m_subsection.IsEmpty()) {
            if (separator) continue;
            m_current = UnixSetting(m_rootKey, prefix.AsConstData().Sub(0, prefix.GetLength() - 1), rest);
            return;
        }
        // "<subsection>\<name>" with no further separator.
        if (!separator) continue;
        ConstData settingName(separator + 1, rest.End());
        if (std::memchr(settingName.Start(), cUnixRegSeparator, settingName.Length())) continue;
        ConstData base = name.AsConstData().Sub(0, static_cast<uint32_t>(separator - name.AsConstData().Start()));
        m_current = UnixSetting(m_rootKey, base, settingName);
        return;
    }
    m_ended = true;
}
