#include "evaluation/content/AdviceListReceiver.h"

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "sites/Notation.h"

InspectorContext* AdviceListReceiver::context = nullptr;

AdviceListReceiver::AdviceListReceiver() : m_list(AdviceList::TheAdviceList()) {}

AdviceListReceiver::AdviceListReceiver(AdviceList& list) : m_list(list) { m_list.Register(this); }

AdviceListReceiver::AdviceListReceiver(AdviceList& list, MessageFile& file) : m_list(list) {
    m_list.Register(this);
    StartFile(file);
}

AdviceListReceiver::~AdviceListReceiver() {
    if (m_registered) m_list.Unregister(this);
}

void AdviceListReceiver::StartFile(MessageFile& file) {
    m_file = &file;
    m_passCount = 0;
}

void AdviceListReceiver::ReleaseAll() { m_released = true; }

void AdviceListReceiver::Reset() {
    DigestReceiver::Reset();
    ++m_passCount;
    m_first = m_file ? m_list.StartFile(*m_file) : m_list.GetLength();
    m_started = 0;
    m_bodyDepth = 0;
    m_ended = 0;
    m_current = m_nextParent = m_parent = m_first;
    m_gotStart = false;
    m_released = false;
}

void AdviceListReceiver::Start(uint32_t offset) {
    DigestReceiver::Start(offset);
    m_current = m_first + m_started;
    m_parent = m_nextParent;
    ++m_started;
    m_gotStart = true;
}

LineReceiver& AdviceListReceiver::StartBody(uint32_t offset) {
    LineReceiver& body = DigestReceiver::StartBody(offset);
    if (!Ignoring()) {
        ++m_bodyDepth;
        m_nextParent = m_current;
    }
    return body;
}

uint32_t AdviceListReceiver::ParentOffsetOf(uint32_t handle) const {
    if (handle >= m_list.GetLength()) return 0;
    return m_list[handle].ParentOffset();
}

void AdviceListReceiver::ReceiveEnd(uint32_t offset) {
    ++m_ended;
    DigestReceiver::ReceiveEnd(offset);
    const uint32_t lastStarted = m_first + m_started - 1;
    if (Ignoring()) {
        m_gotStart = false;
        m_current = lastStarted;
        return;
    }
    if (m_bodyDepth > 0) --m_bodyDepth;
    if (m_gotStart && m_current == lastStarted) {
        // The container's body held no message: its siblings follow.
        m_nextParent = m_parent;
        m_gotStart = false;
        return;
    }
    m_current -= ParentOffsetOf(m_current);
    m_parent -= ParentOffsetOf(m_parent);
    m_nextParent = m_parent;
    m_gotStart = false;
}

bool AdviceListReceiver::ParentIsRelevant() const {
    if (m_parent == m_current || m_parent >= m_list.GetLength()) return true;
    return (m_list[m_parent].Flags() & Notation::cRelevant) != 0;
}

void AdviceListReceiver::GetParentAttributes(bool& multiActionGroup, bool& actionContent70) const {
    multiActionGroup = false;
    actionContent70 = false;
    if (m_parent == m_current || m_parent >= m_list.GetLength()) return;
    const MessageFlags flags = m_list[m_parent].Flags();
    multiActionGroup = (flags & Notation::cMultiActionGroup) != 0;
    actionContent70 = (flags & Notation::cActionContent70) != 0;
}

bool AdviceListReceiver::Adjust(uint32_t& handle, uint32_t start, uint32_t end) {
    if (handle < start) return true;
    if (handle >= end) {
        handle -= end - start;
        return true;
    }
    return false;
}

void AdviceListReceiver::AdjustIndices(uint32_t start, uint32_t end, bool restart) {
    (void)restart;  // the walk that would be restarted belongs to the background pool
    if (m_released || end <= start) return;
    uint32_t* handles[] = {&m_current, &m_nextParent, &m_parent, &m_first};
    for (uint32_t* handle : handles) {
        if (!Adjust(*handle, start, end)) {
            // The file being read was taken out of the index.
            m_released = true;
            return;
        }
    }
}
