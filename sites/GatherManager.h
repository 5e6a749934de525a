// GatherManager: the process-wide gather manager, which keeps every site's
// files at the version its relay announces. So far it holds the requests run
// control makes of it: a gather retry that does not wait for the retry
// timers, and the test whether a gather command would change anything.
// Main thread only.
#pragma once

#include <cstdint>

class GatherManager {
public:
    // Built on first use, destroyed at process exit.
    static GatherManager& The();

    // Marks every site on Site::list for a gather that does not wait for its
    // retry timer, and remembers that such a retry is due.
    void TriggerNonTimerRetry();
    bool NonTimerRetryDue() const { return m_nonTimerRetryDue; }
    // The gather loop takes the retry (clears the flag).
    void ClearNonTimerRetry() { m_nonTimerRetryDue = false; }

    // Clears found; for every site whose URL text (with fragment) has the
    // CRC-32 urlChecksum (ChecksumReceiver::Checksum), compares the site's
    // version (with multiVersion: the CRC of its many-part version without
    // trailing zero parts) with version: equal sets found, different means a
    // gather would follow. True when a gather would follow for some
    // matching site.
    bool WouldGatherMatchingSites(bool& found, uint32_t version, bool multiVersion, uint32_t urlChecksum) const;

private:
    GatherManager() = default;

    bool m_nonTimerRetryDue = false;
};
