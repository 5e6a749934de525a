// AdvicePool: the process-wide owner of background evaluation: the walk
// (BackgroundAdviceEvaluation), its read buffer, the shared resume and
// current offsets, and the two reader pairs (EasyBackgroundReceiver for due
// files, MergeBackgroundReceiver for changed ones) with their makers.
// Building it restarts the background timer. The pacing calls
// DoBackgroundAdviceEvaluation once per service-loop cycle; actions, sites
// and reports stop and start the walk through it. Main thread only.
//
// The pool needs the evaluation context before it is built: its receivers
// make their guards on it. Start-up makes the context (TavrelContext::The())
// and then builds the pool with Start, handing the context over; nothing
// builds it behind the caller's back. Before Start, TheAdvicePool throws
// AdvicePoolNotStarted, and a caller that only stops and starts the walk (a
// site deleted, a merge) asks Exists first: with no walk there is nothing to
// hold still.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluation/readers/AdviceListMaker.h"
#include "foundation/errors/DebuggableException.h"
#include "evaluation/readers/MergeBackgroundReceiver.h"
#include "evaluation/walk/BackgroundAdviceEvaluation.h"
#include "evaluation/walk/EasyBackgroundReceiver.h"

class AdviceList;
class Site;

// TheAdvicePool was asked for before start-up built the pool (Start).
ZIV_EXCEPTION_CLASS(AdvicePoolNotStarted, DebuggableException);

class AdvicePool {
public:
    static constexpr uint32_t cReadBufferSize = 1024;

    // Builds the pool over the content index with its guards on context,
    // which becomes the receivers' context (AdviceListReceiver::context) and
    // must outlive the pool. Once the pool exists it is returned as it is and
    // context is not looked at.
    static AdvicePool& Start(InspectorContext& context);
    // The pool. Throws AdvicePoolNotStarted before Start.
    static AdvicePool& TheAdvicePool();
    // Whether the pool exists.
    static bool Exists();
    // When the pool exists: ReleaseAll, StopIdle, Site::DestroyAll, and the
    // pool destroyed.
    static void DestroyAll();
    // Destroys the pool only (tests; the sites stay).
    static void DestroyPool();
    // StopIdle, Site::DeleteSite, StartIdle (the walk held only when the pool
    // exists); a failed deletion is dropped after the walk is started again.
    static void DeleteSite(Site& site);
    // The site-change flag: 1 once a site was subscribed or refreshed from
    // its masthead, until start-up clears it. It outlives the pool.
    static void RaiseSiteChange() { s_siteChange = 1; }
    static void ClearSiteChange() { s_siteChange = 0; }
    static uint8_t SiteChange() { return s_siteChange; }

    ~AdvicePool();
    AdvicePool(const AdvicePool&) = delete;
    AdvicePool& operator=(const AdvicePool&) = delete;

    // One slice of the walk (see BackgroundAdviceEvaluation::ReadSome);
    // returns whether a merge finished in it.
    bool DoBackgroundAdviceEvaluation(TimeInterval& budget, TimeInterval& engineSleep);
    void StopIdle();
    void StartIdle();
    // StopIdle, the notation cache, message cache and sites released,
    // StartIdle (also when one of them throws).
    void ReleaseAll();
    // The engine's caches (Clear_Inspector_Caches).
    void ClearCaches();
    void ResetResumeState();
    bool BackGroundAdviceEvaluationStopped() const { return !m_walk || m_walk->Stopped(); }
    bool BackGroundAdviceEvaluationAtFirstSite() const { return !m_walk || m_walk->AtFirstSite(); }
    bool MergeInProgress() const { return m_walk && m_walk->MergeInProgress(); }
    Site* CurrentIdleSite() const { return m_walk ? m_walk->CurrentSite() : nullptr; }

    BackgroundAdviceEvaluation& Walk() { return *m_walk; }
    EasyBackgroundReceiver& BackgroundReceiver() { return m_backgroundReceiver; }

private:
    explicit AdvicePool(AdviceList& list);

    AdviceList& m_list;
    byte m_buffer[cReadBufferSize] = {};
    uint32_t m_resumeOffset = 0;
    uint32_t m_currentOffset = 0;
    EasyBackgroundReceiver m_backgroundReceiver;
    AdviceListMaker m_backgroundMaker;
    MergeBackgroundReceiver m_mergeReceiver;
    AdviceListMaker m_mergeMaker;
    std::unique_ptr<BackgroundAdviceEvaluation> m_walk;

    static AdvicePool* s_pool;
    static uint8_t s_siteChange;
};
