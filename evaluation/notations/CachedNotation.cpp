#include "evaluation/notations/CachedNotation.h"

#include "sites/MessageFileError.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationFile.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/logs/EMsg.h"
#include "sites/Site.h"

CachedNotation::CachedNotation(MessageLocation& location, NotationCache* cache)
    : m_notation(location.Id(), location.PersistentData()), m_cache(cache), m_location(&location) {
    location.SetNotation(this);
    // A notation that cannot be read leaves no link behind in the record.
    ScopeExit unlink([&] { location.SetNotation(nullptr); });
    location.File().GetNotationFile().Read(m_notation, location.IndexInFile());
    unlink.Release();
}

bool CachedNotation::BelongsTo(const MessageFile& file) const { return m_location && &m_location->File() == &file; }

CachedNotation* CachedNotation::CachedFor(const MessageLocation& location) { return location.GetNotation(); }

CachedNotation::~CachedNotation() {
    FlushBeforeGoing();
    if (m_location && m_location->GetNotation() == this) m_location->SetNotation(nullptr);
}

void CachedNotation::FlushBeforeGoing() noexcept {
    if (!m_dirty) return;
    try {
        Flush();
    } catch (const std::exception&) {
        // Any failure, an allocation's too, ends here: nothing above a
        // destructor could take it.
        try {
            EMsg::DebugMessage("CachedNotation: a changed notation could not be written");
        } catch (const std::exception&) {
            // Nobody to tell.
        }
    }
}

void CachedNotation::Flush() {
    if (!m_dirty || !m_location) return;
    m_location->File().GetNotationFile().Write(m_notation, m_location->IndexInFile());
    m_dirty = false;
}

void CachedNotation::MarkSite() {
    m_dirty = true;
    Site* site = m_location ? m_location->GetSite() : nullptr;
    if (site) site->SetChanged();
}

Notation* CachedNotation::SettableNotation() {
    MarkSite();
    const Instant now = Instant::Now();
    m_notation.SetDateChanged(now);
    if (m_notation.DateAnalyzed() > now) m_notation.SetDateAnalyzed(Instant(now.Microseconds() - 1000000));
    return &m_notation;
}

Notation* CachedNotation::SetMutableNotation() {
    MarkSite();
    return &m_notation;
}
