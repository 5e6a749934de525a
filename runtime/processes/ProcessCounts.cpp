#include "runtime/processes/ProcessCounts.h"

#include "foundation/bytes/Ascii.h"

bool ProcessIdentity::IsSame(ConstData otherPath, ConstData otherName, Instant otherStartTime) const {
    return startTime == otherStartTime && Ascii::EqualIgnoringCase(Path(), otherPath) &&
           Ascii::EqualIgnoringCase(Name(), otherName);
}

ProcessIdentity* ProcessCounts::Find(ConstData path, ConstData name, Instant startTime) const {
    for (ProcessIdentity* identity = m_first; identity; identity = identity->next) {
        if (identity->IsSame(path, name, startTime)) return identity;
    }
    return nullptr;
}

ProcessIdentity* ProcessCounts::PutFirst(ConstData path, ConstData name, Instant startTime, uint32_t count) {
    m_first = new ProcessIdentity{startTime, MakeString(name), MakeString(path), count, m_first};
    return m_first;
}

void ProcessCounts::AddIdentify(ConstData path, ConstData name, Instant startTime, uint32_t count) {
    if (Find(path, name, startTime)) return;
    PutFirst(path, name, startTime, count);
}

ProcessIdentity* ProcessCounts::UpdateCounts(LogMeasureEventType type, ConstData path, ConstData name,
                                             Instant startTime) {
    ProcessIdentity* identity = Find(path, name, startTime);
    if (type == LogMeasureEventType::AppStart) {
        if (!identity) return PutFirst(path, name, startTime, 1);
        ++identity->count;
        return identity;
    }
    if (type != LogMeasureEventType::AppEnd || !identity || identity->count == 0) return nullptr;
    --identity->count;
    return identity;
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
