// MessageFile: one content file (".zkm") of a site: its length and
// modification time when it was last parsed into the content index, whether
// it is missing or side-lined, where its items begin in the index, the
// pacing values of its background evaluation, and its notation file
// (created on first use, owned). The files of one site form a singly linked
// chain, the newest at its head (First (site), Next). The site owns its
// files; destroying one removes its notation file from disk. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluation/content/OpenFileCache.h"
#include "evaluation/content/SideLinedState.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class NotationFile;
class Site;

class MessageFile : public OpenFileCache {
public:
    // A file known from the site data file: not missing.
    MessageFile(Site* site, const FileLocation& location, uint32_t length, Instant modificationTime);
    // A new file: never parsed (length and time 0), missing.
    MessageFile(Site* site, const FileLocation& location);
    // Unlinks from the site's chain, removes the notation file from disk.
    ~MessageFile() override;

    // A new file of the site, or null when a NotationFile object already
    // exists for its notation file location.
    static MessageFile* AddMessageFile(Site& site, const FileLocation& location);

    // The newest file of the site's chain, or null.
    static MessageFile* First(const Site* site);
    MessageFile* Next() const { return m_next; }
    Site* GetSite() const { return m_site; }

    bool FileMissing() const { return m_fileMissing; }
    void SetFileMissing(bool missing) { m_fileMissing = missing; }
    bool SideLined() const { return m_sideLined; }
    // A change is reported to the site; false also empties the side-lined state.
    void SetSideLined(bool sideLined);
    SideLinedState& GetSideLinedState() { return m_sideLinedState; }
    const SideLinedState& GetSideLinedState() const { return m_sideLinedState; }

    // The length and time recorded when the file was last parsed.
    uint32_t Length() const { return m_length; }
    Instant ModificationTime() const { return m_modificationTime; }
    // False only when the file's 64-bit length equals the recorded length
    // and its time the recorded time; a missing file throws MessageFileError.
    bool FileChanged() const;
    // Never parsed: recorded length and time are both 0.
    bool UnparsedFile() const { return m_length == 0 && m_modificationTime == Instant(); }
    // Records the current length (low 32 bits) and time; failures become
    // MessageFileError for this file.
    void FileInSync();

    // Position of the file's first item in the content index; cNotInIndex
    // while the file has no records there.
    static constexpr uint32_t cNotInIndex = 0xFFFFFFFFu;
    uint32_t FirstIndex() const { return m_firstIndex; }
    void SetFirstIndex(uint32_t index) { m_firstIndex = index; }

    // The notation file, created for GetNotationFileLocation on first use.
    NotationFile& GetNotationFile();
    // The notation file object if it exists yet, else null.
    NotationFile* ExistingNotationFile() const { return m_notationFile.get(); }
    // Deletes the notation file object; with remove, its file is closed and
    // removed from disk first (a failed removal ignored).
    void DeleteNotationFile(bool remove);
    FileLocation GetNotationFileLocation() const;
    FileLocation GetTempNotationFileLocation() const;

    // Pacing (background evaluation).
    TimeInterval EvaluationPeriod() const { return m_evaluationPeriod; }
    TimeInterval ChildEvaluationPeriod() const { return m_childEvaluationPeriod; }
    Instant LastEvaluation() const { return m_lastEvaluation; }
    TimeInterval SpreadOffset() const { return m_spreadOffset; }
    int32_t SpreadFactor() const { return m_spreadFactor; }
    // Draws the spread factor on the first call (0 for a period below one
    // second), then spread offset = period x factor / 1000 (at least 0).
    void SetEvaluationPeriod(TimeInterval period, TimeInterval childPeriod, Instant lastEvaluation);
    // Period, child period, last evaluation and spread offset zero; the factor stays.
    void ResetEvaluationPeriod();
    bool PeriodResetPending() const { return m_periodResetPending; }
    // Set with an emptied side-lined state when the site is re-evaluated
    // by force; cleared by the walk after it reset the period.
    void SetPeriodResetPending(bool pending);

    // The flag kept in the site data file (bit 0 of the file's flag word).
    bool StoredFlag() const { return m_storedFlag; }
    void SetStoredFlag(bool flag) { m_storedFlag = flag; }

    // The next spread factor, per mille: successive rows of a fixed table of
    // 33 values times 10, plus rand() mod 5.
    static uint32_t GetSpreadFactor();
    // For tests: the table cursor back to its first row.
    static void ResetSpreadFactorCursor();

private:
    void Link();

    Site* m_site;
    std::unique_ptr<NotationFile> m_notationFile;
    uint32_t m_length = 0;
    Instant m_modificationTime;
    MessageFile* m_next = nullptr;
    bool m_fileMissing;
    uint32_t m_firstIndex = cNotInIndex;
    TimeInterval m_evaluationPeriod;
    TimeInterval m_childEvaluationPeriod;
    Instant m_lastEvaluation;
    TimeInterval m_spreadOffset;
    int32_t m_spreadFactor = -1;
    bool m_periodResetPending = false;
    bool m_storedFlag = true;
    bool m_sideLined = false;
    SideLinedState m_sideLinedState;
};
