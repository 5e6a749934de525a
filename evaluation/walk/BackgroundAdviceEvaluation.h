// BackgroundAdviceEvaluation: the background walk over every content file of
// every site marked for evaluation, in a cycle that never ends. Each
// ReadSome call works for about its budget and keeps its place in the
// middle of a file for the next call; a file that changed on disk is
// merged into the index before it is evaluated; a file whose guards all
// seemed unchanged is side-lined (it leaves the index) and skipped while its
// fingerprints still seem unchanged. Stop records where the walk stood so
// that the pass after the last Start resumes there (site, file, offset).
//
// A content file the readers refuse (nesting too deep, a boundary or type
// parameter too long) is handled as a file that no longer matches its index:
// it leaves the index and the walk goes on with the next file.
//
// Owned by the background pool (AdvicePool), which owns the makers and the
// read buffer it uses. Main thread only. Engine exceptions other than the
// ones handled per file pass to the caller; ControlAction leaves the walk
// stopped-and-started with its resume point recorded, then passes.
#pragma once

#include <cstdint>

#include "evaluation/content/MessageFileLoop.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/Stopwatch.h"
#include "runtime/files/FileReadingLoop.h"

class AdviceList;
class AdviceListMaker;
class EasyBackgroundReceiver;
class MessageFile;
class Site;

class BackgroundAdviceEvaluation {
public:
    enum State : uint32_t { cMerging = 0, cEvaluating = 1, cNoFile = 2 };
    // Fingerprints are all evaluated afresh at least this often.
    static constexpr TimeInterval cFingerprintExpiry = TimeInterval::Seconds(86400);

    BackgroundAdviceEvaluation(AdviceList& list, AdviceListMaker& backgroundMaker, EasyBackgroundReceiver& receiver,
                               AdviceListMaker& mergeMaker, Data buffer, uint32_t& resumeOffset,
                               uint32_t& currentOffset);
    // Releases both makers.
    ~BackgroundAdviceEvaluation();
    BackgroundAdviceEvaluation(const BackgroundAdviceEvaluation&) = delete;
    BackgroundAdviceEvaluation& operator=(const BackgroundAdviceEvaluation&) = delete;

    // One slice: works until budget is used (then budget = the time spent),
    // at least one chunk; adds the engine's pacing sleep to engineSleep.
    void ReadSome(TimeInterval& budget, TimeInterval& engineSleep);
    // Stops may nest; the first records the resume point and releases.
    void Stop();
    void Start();
    void ResetResumeState();
    void ReleaseAll();

    bool Stopped() const { return m_stopCount != 0; }
    bool AtFirstSite() const { return m_atFirstSite; }
    bool MergeInProgress() const { return m_state == cMerging; }
    uint32_t GetState() const { return m_state; }
    Site* CurrentSite() const { return m_currentSite; }
    MessageFile* CurrentFile() const { return m_currentFile; }
    // A merge finished since the last call; cleared by the call.
    bool TakeMerged() {
        bool merged = m_merged;
        m_merged = false;
        return merged;
    }
    bool GetCalledByIdle() const { return m_inEvaluation; }
    void SetCalledByIdle(bool value) { m_inEvaluation = value; }
    // The resume point (tests and the event messages).
    const Site* ResumeSite() const { return m_resumeSite; }
    const MessageFile* ResumeFile() const { return m_resumeFile; }
    uint32_t ResumeFileOffset() const { return m_resumeFileOffset; }

private:
    bool StartSiteLoop();
    bool StartFileLoop();
    bool OpenCurrentFile();
    void AdvanceDataLoop();
    void FinishDataLoop();
    void SideLine(const char* logText);
    void SetPeriods();
    void FileClose();
    void StoppingHere();
    void CheckFingerprintsExpired();
    void NextFile();
    void FileFailed(const char* logText);
    bool IsSiteListed(const Site* site) const;

    AdviceList& m_list;
    Site* m_currentSite = nullptr;
    MessageFileLoop m_fileLoop;
    MessageFile* m_currentFile = nullptr;
    bool m_fileOpen = false;
    Data m_buffer;
    FileReadingLoop m_reading;
    int32_t m_stopCount = 0;
    bool m_stoppedHere = false;
    bool m_inEvaluation = false;
    bool m_atFirstSite = true;
    bool m_merged = false;
    TimeInterval m_thisPass;
    Site* m_resumeSite = nullptr;
    MessageFile* m_resumeFile = nullptr;
    uint32_t m_resumeFileOffset = 0;
    Stringy m_resumeFilePath;
    Instant m_resumeFileTime = Instant::Never();
    uint32_t& m_resumeOffset;
    uint32_t& m_currentOffset;
    uint32_t m_state = cNoFile;
    // The state of the file FinishDataLoop completed last (cNoFile: none).
    uint32_t m_finishedState = cNoFile;
    AdviceListMaker& m_backgroundMaker;
    EasyBackgroundReceiver& m_receiver;
    AdviceListMaker& m_mergeMaker;
    Stopwatch m_expiryWatch;
    Stopwatch m_fileWatch;
};
