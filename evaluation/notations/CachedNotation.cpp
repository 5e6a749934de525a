#include "evaluation/notations/CachedNotation.h"

#include "sites/MessageFileError.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/logs/EMsg.h"
#include "sites/Site.h"

CachedNotation::CachedNotation(MessageLocation& location, NotationCache* cache)
    : m_notation(location.Id(), location.PersistentData()), m_cache(cache), m_location(&location) {
    location.SetNotation(this);
    try {
        location.File().GetNotationFile().Read(m_notation, location.IndexInFile());
    } catch (...) {
        location.SetNotation(nullptr);
        throw;
    }
}

CachedNotation::~CachedNotation() {
    if (m_dirty) {
        try {
            Flush();
        } catch (const std::exception&) {
            try {
                EMsg::DebugMessage("CachedNotation: a changed notation could not be written");
            } catch (const std::exception&) {
                // Nobody to tell.
            }
        }
    }
    if (m_location && m_location->GetNotation() == this) m_location->SetNotation(nullptr);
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
