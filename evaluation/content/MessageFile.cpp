#include "evaluation/content/MessageFile.h"

#include <cstdlib>
#include <unordered_map>

#include "foundation/lifetime/ProcessWide.h"
#include "sites/MessageFileError.h"
#include "evaluation/notations/NotationFile.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

// The newest content file of each site; the chain continues through Next.
std::unordered_map<const Site*, MessageFile*>& Chains() {
    static ProcessWide<std::unordered_map<const Site*, MessageFile*>> chains;
    return *chains;
}

constexpr uint32_t cSpreadTable[] = {0,  32, 16, 8,  24, 4,  20, 12, 28, 2,  26, 6,  10, 22, 18, 14, 30,
                                     1,  17, 31, 7,  21, 3,  27, 13, 19, 5,  29, 15, 9,  25, 11, 23};
constexpr uint32_t cSpreadRows = sizeof cSpreadTable / sizeof cSpreadTable[0];
uint32_t s_spreadCursor = 0;

}  // namespace

MessageFile::MessageFile(Site* site, const FileLocation& location, uint32_t length, Instant modificationTime)
    : OpenFileCache(location),
      m_site(site),
      m_length(length),
      m_modificationTime(modificationTime),
      m_fileMissing(false) {
    Link();
}

MessageFile::MessageFile(Site* site, const FileLocation& location)
    : OpenFileCache(location), m_site(site), m_fileMissing(true) {
    Link();
}

void MessageFile::Link() {
    MessageFile*& head = Chains()[m_site];
    m_next = head;
    head = this;
}

MessageFile::~MessageFile() {
    auto chain = Chains().find(m_site);
    if (chain != Chains().end()) {
        for (MessageFile** link = &chain->second; *link; link = &(*link)->m_next) {
            if (*link != this) continue;
            *link = m_next;
            break;
        }
        if (!chain->second) Chains().erase(chain);
    }
    DeleteNotationFile(true);
}

MessageFile* MessageFile::First(const Site* site) {
    auto chain = Chains().find(site);
    return chain == Chains().end() ? nullptr : chain->second;
}

MessageFile* MessageFile::AddMessageFile(Site& site, const FileLocation& location) {
    FileLocation notations =
        StoragePath::GetNotationFileLocation(StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(
                                                 StoragePath::SiteAdviceLocation(site.Name().CString()))),
                                             location);
    if (NotationFile::Find(notations)) return nullptr;
    return new MessageFile(&site, location);
}

void MessageFile::SetSideLined(bool sideLined) {
    if (sideLined == m_sideLined) return;
    m_sideLined = sideLined;
    if (!sideLined) m_sideLinedState.Clear();
    if (m_site) m_site->SetChanged();
}

void MessageFile::SetPeriodResetPending(bool pending) {
    m_periodResetPending = pending;
    if (pending) m_sideLinedState.Clear();
}

bool MessageFile::FileChanged() const {
    FileItem item;
    try {
        if (!item.TryToGet(Location())) throw MessageFileError(const_cast<MessageFile*>(this));
    } catch (const MessageFileError&) {
        throw;
    } catch (const DebuggableException&) {
        throw MessageFileError(const_cast<MessageFile*>(this));
    }
    return item.Length() != m_length || item.ModificationTime() != m_modificationTime;
}

void MessageFile::FileInSync() {
    try {
        FileItem item;
        item.Get(Location());
        m_length = static_cast<uint32_t>(item.Length());
        m_modificationTime = item.ModificationTime();
    } catch (const MessageFileError&) {
        throw;
    } catch (const DebuggableException&) {
        throw MessageFileError(const_cast<MessageFile*>(this));
    }
}

NotationFile& MessageFile::GetNotationFile() {
    if (!m_notationFile) m_notationFile = std::make_unique<NotationFile>(*this, GetNotationFileLocation());
    return *m_notationFile;
}

void MessageFile::DeleteNotationFile(bool remove) {
    if (!m_notationFile) return;
    if (remove) {
        m_notationFile->RealClose();
        try {
            FileUtilities::ForceNonexistence(m_notationFile->Location());
        } catch (const DebuggableException&) {
            // A notation file that cannot be removed is left behind; a later
            // file of the same name starts it afresh.
        }
    }
    m_notationFile.reset();
}

namespace {

FileLocation NotationDirectory(const Site* site) {
    return StoragePath::SiteNotationLocation(
        StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(site ? site->Name().CString() : nullptr)));
}

}  // namespace

FileLocation MessageFile::GetNotationFileLocation() const {
    return StoragePath::GetNotationFileLocation(NotationDirectory(m_site), Location());
}

FileLocation MessageFile::GetTempNotationFileLocation() const {
    return StoragePath::GetTempNotationFileLocation(NotationDirectory(m_site), Location());
}

void MessageFile::SetEvaluationPeriod(TimeInterval period, TimeInterval childPeriod, Instant lastEvaluation) {
    if (m_spreadFactor == -1)
        m_spreadFactor = period.Microseconds() < TimeInterval::cMicrosecondsPerSecond
                             ? 0
                             : static_cast<int32_t>(GetSpreadFactor());
    int64_t offset = period.Microseconds() * m_spreadFactor / 1000;
    m_spreadOffset = TimeInterval(offset < 0 ? 0 : offset);
    m_evaluationPeriod = period;
    m_childEvaluationPeriod = childPeriod;
    m_lastEvaluation = lastEvaluation;
}

void MessageFile::ResetEvaluationPeriod() {
    m_evaluationPeriod = TimeInterval(0);
    m_childEvaluationPeriod = TimeInterval(0);
    m_lastEvaluation = Instant();
    m_spreadOffset = TimeInterval(0);
}

uint32_t MessageFile::GetSpreadFactor() {
    const uint32_t factor = cSpreadTable[s_spreadCursor] * 10 + static_cast<uint32_t>(std::rand() % 5);
    s_spreadCursor = (s_spreadCursor + 1) % cSpreadRows;
    return factor;
}

void MessageFile::ResetSpreadFactorCursor() { s_spreadCursor = 0; }
