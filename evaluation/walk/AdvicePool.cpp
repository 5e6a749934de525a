#include "evaluation/walk/AdvicePool.h"

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/errors/DebuggableException.h"
#include "sites/Site.h"

AdvicePool* AdvicePool::s_pool = nullptr;
uint8_t AdvicePool::s_siteChange = 0;

AdvicePool& AdvicePool::Start(InspectorContext& context) {
    if (s_pool) return *s_pool;
    // The receivers make their guards on the bound context as they are built.
    AdviceListReceiver::context = &context;
    s_pool = new AdvicePool(AdviceList::TheAdviceList());
    return *s_pool;
}

// Installed at run time, not process-wide: built by Start at start-up,
// deleted by DestroyAll at shutdown (DestroyPool in tests).
AdvicePool& AdvicePool::TheAdvicePool() {
    if (!s_pool) throw AdvicePoolNotStarted();
    return *s_pool;
}

bool AdvicePool::Exists() { return s_pool != nullptr; }

AdvicePool::AdvicePool(AdviceList& list)
    : m_list(list),
      m_backgroundReceiver(list, m_resumeOffset, m_currentOffset),
      m_backgroundMaker(m_backgroundReceiver),
      m_mergeReceiver(list),
      m_mergeMaker(m_mergeReceiver) {
    BackgroundTimer::Restart();
    m_walk = std::make_unique<BackgroundAdviceEvaluation>(m_list, m_backgroundMaker, m_backgroundReceiver,
                                                          m_mergeMaker, Data(m_buffer, cReadBufferSize),
                                                          m_resumeOffset, m_currentOffset);
}

AdvicePool::~AdvicePool() { m_walk.reset(); }

void AdvicePool::DestroyPool() {
    delete s_pool;
    s_pool = nullptr;
}

void AdvicePool::DestroyAll() {
    if (!s_pool) return;
    s_pool->ReleaseAll();
    s_pool->StopIdle();
    Site::DestroyAll();
    DestroyPool();
}

void AdvicePool::DeleteSite(Site& site) {
    if (s_pool) s_pool->StopIdle();
    try {
        Site::DeleteSite(site);
    } catch (const DebuggableException&) {
        // The site stays; the walk goes on with it.
    }
    if (s_pool) s_pool->StartIdle();
}

bool AdvicePool::DoBackgroundAdviceEvaluation(TimeInterval& budget, TimeInterval& engineSleep) {
    if (!m_walk) return false;
    m_walk->SetCalledByIdle(true);
    {
        ScopeExit leaveIdle([this] { m_walk->SetCalledByIdle(false); });
        m_walk->ReadSome(budget, engineSleep);
    }
    return m_walk->TakeMerged();
}

void AdvicePool::StopIdle() {
    if (m_walk) m_walk->Stop();
}

void AdvicePool::StartIdle() {
    if (m_walk) m_walk->Start();
}

void AdvicePool::ReleaseAll() {
    StopIdle();
    ScopeExit restartIdle([this] { StartIdle(); });
    NotationCache::TheNotationCache().ReleaseAll();
    MessageCache::TheMessageCache().ReleaseAll();
    Site::ReleaseAll();
}

void AdvicePool::ClearCaches() { m_backgroundReceiver.ClearInspectorCaches(); }

void AdvicePool::ResetResumeState() {
    if (m_walk) m_walk->ResetResumeState();
}
