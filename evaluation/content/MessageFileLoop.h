// MessageFileLoop: walks the content files of one site along their chain,
// newest first, until none is left. Main thread only; the chain must not
// lose the current file while the loop stands on it.
#pragma once

#include "evaluation/content/MessageFile.h"

class MessageFileLoop {
public:
    // Ends at once.
    MessageFileLoop() = default;
    explicit MessageFileLoop(const Site* site) : m_current(MessageFile::First(site)) {}

    void Start(const Site* site) { m_current = MessageFile::First(site); }
    bool Unfinished() const { return m_current != nullptr; }
    MessageFile& Current() const { return *m_current; }
    MessageFile* operator->() const { return m_current; }
    MessageFileLoop& operator++() {
        m_current = m_current->Next();
        return *this;
    }

private:
    MessageFile* m_current = nullptr;
};
