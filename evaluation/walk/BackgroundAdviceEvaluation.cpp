#include "evaluation/walk/BackgroundAdviceEvaluation.h"

#include <string>

#include "evaluation/InspectorInterrupterPort.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/readers/AdviceListMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/DelimiterPattern.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "evaluation/walk/EasyBackgroundReceiver.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "evaluation/walk/SideLinedFingerprints.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"

namespace {

// The index handle the side-line test runs under: no item is current.
constexpr uint32_t cNoCurrentItem = 0xFFFFFFFFu;

std::string WithPath(const char* text, const MessageFile& file) {
    return std::string(text) + file.Location().FullPathName();
}

InspectorInterrupterPort* Port() { return dynamic_cast<InspectorInterrupterPort*>(AdviceListReceiver::context); }

}  // namespace

BackgroundAdviceEvaluation::BackgroundAdviceEvaluation(AdviceList& list, AdviceListMaker& backgroundMaker,
                                                       EasyBackgroundReceiver& receiver, AdviceListMaker& mergeMaker,
                                                       Data buffer, uint32_t& resumeOffset, uint32_t& currentOffset)
    : m_list(list),
      m_buffer(buffer),
      m_reading(buffer),
      m_resumeOffset(resumeOffset),
      m_currentOffset(currentOffset),
      m_backgroundMaker(backgroundMaker),
      m_receiver(receiver),
      m_mergeMaker(mergeMaker) {
    m_currentOffset = 0;
}

BackgroundAdviceEvaluation::~BackgroundAdviceEvaluation() {
    if (m_fileOpen && m_currentFile) m_currentFile->Close();
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
}

void BackgroundAdviceEvaluation::NextFile() {
    if (m_fileLoop.Unfinished()) ++m_fileLoop;
    m_currentFile = m_fileLoop.Unfinished() ? &m_fileLoop.Current() : nullptr;
    m_resumeOffset = m_currentOffset = 0;
}

void BackgroundAdviceEvaluation::ReadSome(TimeInterval& budget, TimeInterval& engineSleep) {
    if (m_stopCount != 0) return;
    Stopwatch call;
    call.Start();
    try {
        if (m_atFirstSite) {
            CheckFingerprintsExpired();
            m_atFirstSite = false;
            m_currentSite = Site::list;
            StartSiteLoop();
            return;
        }
        if (m_state == cNoFile && !StartFileLoop()) return;
        for (;;) {
            if (!m_currentSite) {
                m_atFirstSite = true;
                return;
            }
            while (m_currentFile) {
                try {
                    m_finishedState = cNoFile;
                    FinishDataLoop();
                    while (m_fileOpen && m_reading.Remaining() > 0) {
                        Stopwatch chunk;
                        chunk.Start();
                        InspectorInterrupterPort* port = Port();
                        if (port) port->ResetInterruptionTimer();
                        const uint32_t stateBefore = m_state;
                        AdvanceDataLoop();
                        FinishDataLoop();
                        if (!m_currentSite || !m_currentFile) return;
                        if (port) {
                            m_currentSite->AddProcessingTime(chunk.ElapsedTime() - port->SleepTime());
                            engineSleep += port->SleepTime();
                        }
                        if (call.ElapsedTime() > budget) {
                            budget = call.ElapsedTime();
                            if ((m_fileOpen && m_reading.Remaining() > 0) || stateBefore == cMerging) return;
                            NextFile();
                            m_state = cNoFile;
                            return;
                        }
                    }
                } catch (const SkipMessageFile&) {
                    if (m_fileOpen && m_state == cEvaluating) {
                        m_backgroundMaker.ReleaseAll();
                        if (m_receiver.SideLineEligible()) SideLine("BackgroundAdviceEvaluation SkipMessageFile optimization of ");
                        SetPeriods();
                        try {
                            m_currentFile->FileInSync();
                        } catch (const MessageFileError&) {
                            m_list.Problematic(*m_currentFile, true);
                        }
                        FileClose();
                    }
                    NextFile();
                    m_state = cNoFile;
                    if (!StartFileLoop()) return;
                    continue;
                } catch (const MessageFileError&) {
                    FileFailed("BackgroundAdviceEvaluation::ReadSome doing problematic of ");
                    NextFile();
                    m_state = cNoFile;
                    if (!StartFileLoop()) return;
                    continue;
                }
                if (m_finishedState == cEvaluating) NextFile();
                m_state = cNoFile;
                if (!StartFileLoop()) return;
            }
            m_currentSite->FinishedSiteEvaluation();
            m_currentSite = m_currentSite->Next();
            if (!StartSiteLoop()) return;
        }
    } catch (const ControlAction&) {
        AdvicePool::TheAdvicePool().StopIdle();
        AdvicePool::TheAdvicePool().StartIdle();
        throw;
    }
}

void BackgroundAdviceEvaluation::FileFailed(const char* logText) {
    if (!m_currentFile) return;
    if (m_currentSite) Log::MakeEntry(*m_currentSite, WithPath(logText, *m_currentFile).c_str());
    if (m_fileOpen) FileClose();
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_list.Problematic(*m_currentFile, true);
    m_state = cNoFile;
}

bool BackgroundAdviceEvaluation::IsSiteListed(const Site* site) const {
    for (const Site* s = Site::list; s; s = s->Next())
        if (s == site) return true;
    return false;
}

bool BackgroundAdviceEvaluation::StartSiteLoop() {
    if (m_resumeSite && m_currentSite) {
        if (!IsSiteListed(m_resumeSite)) {
            EMsg::EvaluationResumeNoSite();
            m_resumeSite = nullptr;
            m_resumeFile = nullptr;
        } else {
            for (Site* s = Site::list; s && s != m_resumeSite; s = s->Next())
                EMsg::EvaluationResumeSkipSite(s->Name().CString());
            if (m_resumeSite->EvaluationFlag()) {
                m_currentSite = m_resumeSite;
                EMsg::EvaluationResumeAtSite(m_resumeSite->Name().CString());
                m_resumeSite = nullptr;
            } else {
                EMsg::EvaluationResumeSiteNotMarked(m_resumeSite->Name().CString());
            }
        }
    }
    while (m_currentSite && !m_currentSite->EvaluationFlag()) m_currentSite = m_currentSite->Next();
    if (!m_currentSite) return true;
    m_receiver.ClearInspectorCaches();
    m_fileLoop.Start(m_currentSite);
    m_currentFile = m_fileLoop.Unfinished() ? &m_fileLoop.Current() : nullptr;
    m_resumeOffset = m_currentOffset = 0;
    return StartFileLoop();
}

bool BackgroundAdviceEvaluation::StartFileLoop() {
    m_resumeOffset = 0;
    if (!m_currentSite) return true;
    if (m_resumeFile && !m_resumeSite) {
        MessageFileLoop search(m_currentSite);
        bool found = false;
        for (; search.Unfinished(); ++search) {
            if (&search.Current() == m_resumeFile) {
                found = true;
                break;
            }
            EMsg::EvaluationResumeSkipFile(search->Location().Name());
        }
        bool resumed = false;
        if (found) {
            try {
                MessageFile& file = search.Current();
                resumed = m_resumeFilePath == Stringy(file.Location().FullPathName()) &&
                          m_resumeFileTime == file.ModificationTime() && !file.FileMissing() && !file.FileChanged();
            } catch (const MessageFileError&) {
                resumed = false;
            }
        }
        if (resumed) {
            m_fileLoop = search;
            m_currentFile = &m_fileLoop.Current();
            m_resumeOffset = m_resumeFileOffset;
            EMsg::EvaluationResumeAtFile(m_currentFile->Location().Name());
        } else {
            EMsg::EvaluationResumeNoFile();
            m_fileLoop.Start(m_currentSite);
            m_currentFile = m_fileLoop.Unfinished() ? &m_fileLoop.Current() : nullptr;
        }
        m_resumeFile = nullptr;
    }
    if (!m_currentFile) return true;
    try {
        return OpenCurrentFile();
    } catch (const ControlAction&) {
        throw;
    } catch (const DebuggableException&) {
        FileFailed("BackgroundAdviceEvaluation::StartFileLoop exception making problematic of ");
        NextFile();
        return false;
    }
}

bool BackgroundAdviceEvaluation::OpenCurrentFile() {
    while (m_currentFile && m_currentFile->SideLined()) {
        bool unchanged = false;
        {
            const Site* site = m_currentFile->GetSite();
            NewEvaluationContext scope(site ? site->GetSiteMap() : nullptr, cNoCurrentItem, true);
            unchanged = OptionsManager::The().GetEnableSideLineOptimization() &&
                        SeemsUnchanged(m_currentFile->GetSideLinedState(), AdviceListReceiver::context);
        }
        if (unchanged) {
            NextFile();
            if (!m_currentFile) return true;
            continue;
        }
        m_currentFile->SetFileMissing(true);
        EMsg::EvaluationUnSideLinedFile(m_currentFile->Location());
        m_currentFile->SetSideLined(false);
    }
    if (!m_currentFile) return true;
    MessageFile& file = *m_currentFile;
    file.Open();
    m_fileOpen = true;
    m_currentOffset = 0;
    m_reading.Start(file.ReadingPath(), 0);
    if (!file.FileMissing() && !file.FileChanged()) {
        if (file.PeriodResetPending()) {
            file.ResetEvaluationPeriod();
            file.SetPeriodResetPending(false);
        }
        m_thisPass = BackgroundTimer::Elapsed();
        const TimeInterval last(file.LastEvaluation().Microseconds());
        EasyBackgroundReceiver::ResetEvaluationTimes(last, m_thisPass, file.SpreadOffset());
        const TimeInterval period =
            EasyBackgroundReceiver::ChangeTime() < last ? file.ChildEvaluationPeriod() : file.EvaluationPeriod();
        if (!EasyBackgroundReceiver::TimeToEvaluate(period)) {
            FileClose();
            NextFile();
            m_state = cNoFile;
            return false;
        }
        m_fileWatch.Reset();
        m_fileWatch.Start();
        EMsg::EvaluationFileTime("Evaluate file", file.Location().Name());
        const uint32_t resume = m_resumeOffset;
        m_backgroundMaker.StartFile(file);
        m_resumeOffset = resume;
        m_state = cEvaluating;
        file.SetFileMissing(false);
        return true;
    }
    if (!file.FileMissing()) {
        if (Site* site = file.GetSite())
            Log::MakeEntry(*site, WithPath("BackgroundAdviceEvaluation::StartFileLoop noticed changes to ", file).c_str());
        m_list.Problematic(file, true);
    }
    file.ResetEvaluationPeriod();
    m_mergeMaker.StartFile(file);
    m_state = cMerging;
    file.SetFileMissing(false);
    return true;
}

void BackgroundAdviceEvaluation::AdvanceDataLoop() {
    AdviceListMaker& maker = m_state == cMerging ? m_mergeMaker : m_backgroundMaker;
    try {
        maker.Receive(m_reading.Chunk());
    } catch (const ContentNestingTooDeep&) {
        throw MessageFileError(m_currentFile);
    } catch (const MultipartBoundaryTooLong&) {
        throw MessageFileError(m_currentFile);
    } catch (const ContentTypeParameterTooLong&) {
        throw MessageFileError(m_currentFile);
    }
    try {
        ++m_reading;
    } catch (const DebuggableException&) {
        throw MessageFileError(m_currentFile);
    }
}

void BackgroundAdviceEvaluation::SideLine(const char* logText) {
    try {
        MessageFile& file = *m_currentFile;
        file.GetSideLinedState() = m_receiver.GetSideLinedState();
        if (Site* site = file.GetSite()) Log::MakeEntry(*site, WithPath(logText, file).c_str());
        m_list.Problematic(file, true);
        EMsg::EvaluationSideLinedFile(file.Location());
        file.SetSideLined(true);
    } catch (const ControlAction&) {
        throw;
    } catch (const DebuggableException&) {
        // Side-lining is an optimisation: the file is simply evaluated next time.
    }
}

void BackgroundAdviceEvaluation::SetPeriods() {
    m_currentFile->SetEvaluationPeriod(EasyBackgroundReceiver::GetNextEvaluationTimeInterval0(),
                                       EasyBackgroundReceiver::GetNextEvaluationTimeInterval1(),
                                       Instant(m_thisPass.Microseconds()));
}

void BackgroundAdviceEvaluation::FinishDataLoop() {
    if (!m_fileOpen || m_reading.Remaining() > 0) return;
    if (m_state == cMerging) {
        m_mergeMaker.End();
        m_merged = true;
    } else if (m_state == cEvaluating) {
        m_backgroundMaker.End();
        if (m_receiver.SideLineEligible()) SideLine("BackgroundAdviceEvaluation::FinishDataLoop side line file ");
        SetPeriods();
    } else {
        return;
    }
    m_finishedState = m_state;
    m_currentFile->FileInSync();
    FileClose();
}

void BackgroundAdviceEvaluation::FileClose() {
    if (m_state == cEvaluating && m_currentFile) {
        std::string text = std::string(m_currentFile->Location().Name()) + ": " +
                           std::to_string(m_fileWatch.ElapsedTime().WholeMilliseconds());
        EMsg::EvaluationFileTime("Complete file", text.c_str());
    }
    if (m_fileOpen && m_currentFile) m_currentFile->Close();
    m_fileOpen = false;
    m_reading = FileReadingLoop(m_buffer);
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_state = cNoFile;
}

void BackgroundAdviceEvaluation::CheckFingerprintsExpired() {
    if (!m_expiryWatch.Running()) {
        m_expiryWatch.Start();
        return;
    }
    if (m_expiryWatch.ElapsedTime() <= cFingerprintExpiry) return;
    m_list.InvalidateFingerprints();
    m_expiryWatch.Reset();
    m_expiryWatch.Start();
}

void BackgroundAdviceEvaluation::Stop() {
    if (m_stoppedHere)
        ReleaseAll();
    else
        StoppingHere();
    ++m_stopCount;
}

void BackgroundAdviceEvaluation::Start() {
    --m_stopCount;
    if (m_stopCount <= 0) {
        m_stopCount = 0;
        m_stoppedHere = false;
    }
}

void BackgroundAdviceEvaluation::StoppingHere() {
    m_stoppedHere = true;
    if (m_currentSite && !m_currentSite->IsAnyActionSite()) {
        m_resumeSite = m_currentSite;
        m_resumeFile = m_currentFile;
        if (m_currentFile) {
            const bool samePending = m_resumeOffset != 0 &&
                                     m_resumeFilePath == Stringy(m_currentFile->Location().FullPathName()) &&
                                     m_resumeFileTime == m_currentFile->ModificationTime();
            if (!samePending) {
                m_resumeFilePath = Stringy(m_currentFile->Location().FullPathName());
                m_resumeFileTime = m_currentFile->ModificationTime();
                m_resumeFileOffset = m_currentOffset;
            }
        }
        EMsg::EvaluationSuspend(m_currentSite->Name().CString(),
                                m_currentFile ? m_currentFile->Location().Name() : "", m_resumeFileOffset);
    }
    if (m_state == cMerging && m_currentFile) {
        if (Site* site = m_currentFile->GetSite())
            Log::MakeEntry(*site, WithPath("BackgroundAdviceEvaluation::Stop file merge ", *m_currentFile).c_str());
        m_mergeMaker.ReleaseAll();
        m_state = cNoFile;
        m_list.Problematic(*m_currentFile, true);
    }
    ReleaseAll();
}

void BackgroundAdviceEvaluation::ReleaseAll() {
    if (m_fileOpen && m_currentFile) m_currentFile->Close();
    m_fileOpen = false;
    m_reading = FileReadingLoop(m_buffer);
    m_backgroundMaker.ReleaseAll();
    m_mergeMaker.ReleaseAll();
    m_currentSite = nullptr;
    m_currentFile = nullptr;
    m_fileLoop = MessageFileLoop();
    m_resumeOffset = m_currentOffset = 0;
    m_state = cNoFile;
    m_atFirstSite = true;
}

void BackgroundAdviceEvaluation::ResetResumeState() {
    EMsg::ResetResumeState();
    m_resumeSite = nullptr;
    m_resumeFile = nullptr;
    m_resumeFileOffset = 0;
    m_resumeFilePath = Stringy();
    m_resumeFileTime = Instant::Never();
    m_resumeOffset = m_currentOffset = 0;
}
