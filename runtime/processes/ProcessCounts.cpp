#include "runtime/processes/ProcessCounts.h"

#include "foundation/bytes/Ascii.h"

bool ProcessIdentity::IsSame(ConstData otherName, ConstData otherVersionText, Instant otherFileTime) const {
    return fileTime == otherFileTime && Ascii::EqualIgnoringCase(Name(), otherName) &&
           Ascii::EqualIgnoringCase(VersionText(), otherVersionText);
}

ProcessIdentity* ProcessCounts::Find(ConstData name, ConstData versionText, Instant fileTime) const {
    for (ProcessIdentity* identity = m_first; identity; identity = identity->next) {
        if (identity->IsSame(name, versionText, fileTime)) return identity;
    }
    return nullptr;
}

void ProcessCounts::AddIdentify(ConstData name, ConstData versionText, Instant fileTime, uint32_t count) {
    if (Find(name, versionText, fileTime)) return;
    auto* identity = new ProcessIdentity{fileTime, MakeString(name), MakeString(versionText), count, m_first};
    m_first = identity;
}

void ProcessCounts::ZeroCounts() {
    for (ProcessIdentity* identity = m_first; identity; identity = identity->next) identity->count = 0;
}

void ProcessCounts::Reset() {
    while (m_first) {
        ProcessIdentity* next = m_first->next;
        delete m_first;
        m_first = next;
    }
}
