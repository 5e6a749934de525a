/*
 * Runs one compliance request at a time as a state machine that DoWork advances a step per call.
 * TakeRequest resets the state, then either offers an action id or parses the site's document.
 * Later calls pass the gather, restart and snapshot stages in that order before EvaluateItems
 * works through the elements, resuming where the previous call stopped. Results collect in
 * m_response until Complete hands them to the thread together. Failures travel as exceptions to
 * the one handler in DoWork, which turns them into a code and drops the request.
 */
#include "reporting/compliance/ClientAPIManager.h"

#include <new>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/RelevanceSubstitution.h"
#include "evaluation/guards/StringGuardReceiver.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "formats/url/URL.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/Stopwatch.h"
#include "reporting/compliance/ClientAPIThread.h"
#include "reporting/compliance/ClientComplianceErrors.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/compliance/ClientComplianceLock.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "sites/Site.h"

using R = RawInspectorEvaluator;

namespace {

constexpr uint32_t cNoItem = 0xFFFFFFFFu;
constexpr const char* cTimerLabel = "Compliance Designator";

bool Named(const XMLElementPL& element, const char* name) { return element.m_name == name; }

}  // namespace

ClientAPIThread* ClientAPIManager::StartThread() {
    // What the thread uses is made first. None of it is ever destroyed,
    // so the thread may run on to the process's end.
    ClientComplianceLocations::RequestDirectory();
    ClientComplianceLock::The();
    // Before the thread works in them: real directories owned by root.
    // When that fails the thread still runs; its file operations refuse
    // what is not a regular file either way.
    try {
        ClientComplianceLocations::PrepareDirectories();
    } catch (const DebuggableException&) {
    }
    static ProcessWide<ClientAPIThread> thread;
    // When Start fails the manager is built with null, and its DoWork then returns before touching
    // any request state.
    return thread->Start() ? &*thread : nullptr;
}

ClientAPIManager& ClientAPIManager::The() {
    // The main thread asks for the manager several times a cycle: the
    // directories are prepared and the thread started once, with the
    // manager, not on every call.
    static ProcessWide<ClientAPIManager> manager{StartThread()};
    return *manager;
}

ClientAPIManager::ClientAPIManager(ClientAPIThread* thread, CpuBudget* cpuBudget)
    : m_thread(thread), m_cpuBudget(cpuBudget ? cpuBudget : &ClientCpuBudget::The()) {}

ClientAPIManager::~ClientAPIManager() = default;

// Taking the id also acknowledges it: DoWork waits for m_pendingActionId to become 0 before it
// completes a flag-8 request, so a caller must act on the value it gets here.
uint64_t ClientAPIManager::GetPendingActionID() {
    const uint64_t id = m_pendingActionId;
    m_pendingActionId = 0;
    return id;
}

// m_request and m_nextElement keep their old values. That is harmless while m_processing is false,
// and TakeRequest and OpenDocument set them anew before it becomes true for a document.
void ClientAPIManager::ResetRequest() {
    m_actionPending = false;
    m_pendingActionId = 0;
    m_response.Reset();
    m_document.reset();
    m_processing = false;
    m_gatherPending = false;
    m_restartPending = false;
    // A pass that ended before this request must not satisfy its wait for a fresh one.
    m_evaluationComplete = false;
    m_progressBase = 0;
    m_snapshotPending = false;
    m_contentSnapshot = 0;
    m_filesMissing = false;
    m_itemCount = 0;
    m_itemsDone = 0;
}

// Relies on DoWork having returned early for a null thread, as there is no test here.
void ClientAPIManager::Progress(uint32_t percent) { m_thread->SetProgressPercent(percent); }

// Call it only from inside a catch handler: the bare throw rethrows the exception in flight, and
// without one it ends the process. Handlers are tried from top to bottom, so a class must stand
// above any of its own base classes.
int32_t ClientAPIManager::ErrorCodeOfCurrentException() {
    try {
        throw;
    } catch (const ClientComplianceResponseReadFailure&) {
        return cErrorResponseRead;
    } catch (const ClientComplianceDocReadFailure&) {
        return cErrorDocRead;
    } catch (const ClientComplianceDocBadDocumentType&) {
        return cErrorDocType;
    } catch (const ClientComplianceDocNoSuchSite&) {
        return cErrorNoSuchSite;
    } catch (const ClientComplianceChangingConditions&) {
        return cErrorChangingConditions;
    } catch (const FileNotFoundError&) {
        return cErrorFileNotFound;
    } catch (const DirectoryNotFoundError&) {
        return cErrorDirectoryNotFound;
    } catch (const FileLockError&) {
        return cErrorFileLock;
    } catch (const FilePermissionError&) {
        return cErrorFilePermission;
    } catch (const FileIOError&) {
        return cErrorFileIO;
    } catch (...) {
        // Of no class named above: the requester gets the general error code.
        return cErrorOther;
    }
}

TimeInterval ClientAPIManager::DoWork(TimeInterval budget) {
    Stopwatch stopwatch;
    stopwatch.Start();
    if (!m_thread) return stopwatch.ElapsedTime();
    try {
        ClientComplianceRequest request;
        // Looked at before anything else, so a new request replaces one still being evaluated.
        // Taking it uses up this step; the work starts with the next call.
        if (m_thread->GetNewRequest(request)) {
            TakeRequest(request);
            return stopwatch.ElapsedTime();
        }
        if (!m_processing) return stopwatch.ElapsedTime();
        // An id of 0, whether taken by the service loop or never valid, falls through to Complete
        // with a response to which no result was added.
        if (m_actionPending) {
            // The service loop has not taken the id yet.
            if (m_pendingActionId != 0) {
                Progress(50);
                return stopwatch.ElapsedTime();
            }
            m_actionPending = false;
            Progress(100);
            Complete();
            return stopwatch.ElapsedTime();
        }
        if (m_gatherPending) {
            if (ControlManager::The().GetGatherAllPending()) return stopwatch.ElapsedTime();
            Progress(20);
            m_gatherPending = false;
        }
        // Reached only once the gather wait is over. The pass counts as finished when
        // SetEvaluationComplete has been called since TakeRequest reset the flag.
        if (m_restartPending) {
            if (!m_evaluationComplete) return stopwatch.ElapsedTime();
            Progress(m_progressBase);
            m_restartPending = false;
        }
        // Taken once, after both waits, so that content changed by the requested gather or pass is
        // not mistaken for a change during the evaluation.
        if (m_snapshotPending) {
            m_snapshotPending = false;
            m_contentSnapshot = AdviceList::TheAdviceList().Generation();
            m_filesMissing = AdviceList::TheAdviceList().FilesMissing();
        }
        EvaluateItems(budget);
    } catch (...) {
        // The cause reaches the requester as its error code.
        const int32_t code = ErrorCodeOfCurrentException();
        // Results collected so far go too: a failed request yields its code and no partial answer.
        ResetRequest();
        m_thread->SetError(code);
    }
    return stopwatch.ElapsedTime();
}

void ClientAPIManager::TakeRequest(const ClientComplianceRequest& request) {
    ResetRequest();
    // Any other type stops here. The reset above has already dropped the request in progress, and
    // m_processing stays false.
    if (request.type != cComplianceTypeOpen) {
        Progress(0);
        return;
    }
    m_request = request;
    m_document = std::make_unique<ComplianceTreeParser>();
    Progress(0);
    // This flag wins over gather and restart: with flags 10 (8 + 2) the id is offered, no document
    // is opened and no pass is restarted.
    if (request.flags & cFlagActionId) {
        // Decimal digits with spaces ignored, in 64 bits; anything else is 0
        // and the request completes at once.
        m_pendingActionId = ConstDataToUint64(ConstData(request.DOC.AsChar(), request.DOC.GetLength()));
        m_actionPending = true;
        m_processing = true;
        return;
    }
    // Comes before the gather and restart below, so a missing site or bad document throws without
    // having set either in motion.
    OpenDocument();
    m_processing = true;
    if (request.flags & cFlagGatherAll) {
        m_gatherPending = true;
        ControlManager::The().SetGatherAllPending(true);
        // The base is the share of progress given to the waits: 20 for a gather, 40 for a restart,
        // 60 for both. The items then fill the range from the base upwards.
        m_progressBase += 20;
    }
    if (request.flags & cFlagRestartEvaluation) {
        m_restartPending = true;
        if (request.flags & cFlagSlow) {
            EvaluationManager::RestartSlow();
        } else {
            EvaluationManager::RestartFast();
        }
        // Every file of the pass has its evaluation period reset when the
        // pass reaches it.
        for (Site* site = Site::list; site; site = site->Next()) {
            if (!site->EvaluationFlag()) continue;
            for (MessageFile* file = site->FirstMessageFile(); file; file = file->Next()) {
                file->SetPeriodResetPending(true);
            }
        }
        AdviceList::TheAdviceList().InvalidateFingerprints();
        m_progressBase += 40;
    }
}

// Looks the site up afresh on each call instead of keeping a pointer between cycles, so a site
// that has gone since the last slice ends the request with cErrorNoSuchSite.
Site& ClientAPIManager::RequestSite() const {
    Site* site = Site::FindSite(URL(ConstData(m_request.URL.AsChar(), m_request.URL.GetLength())));
    if (!site) throw ClientComplianceDocNoSuchSite();
    return *site;
}

void ClientAPIManager::OpenDocument() {
    const Site& site = RequestSite();
    // The name is checked before it becomes part of a path; a refused one is reported like a
    // missing file.
    if (!IsPlainComplianceDocumentName(m_request.DOC)) throw FileNotFoundError();
    const FileLocation location = StoragePath::SiteComplianceDoc(site.SiteDirectory(), m_request.DOC.AsChar());
    m_snapshotPending = true;
    FileReadingPath file(location);
    byte buffer[16384];
    for (FileReadingLoop loop(Data(buffer, sizeof buffer), file, 0); loop.Remaining() > 0; ++loop) {
        const ConstData chunk = loop.Chunk();
        // The parser carries its state from chunk to chunk, so an element may span two reads.
        m_document->Parse(reinterpret_cast<const char*>(chunk.Start()), chunk.Length());
    }
    // The three checks go from form to content: elements left open give -10, no root at all gives
    // -11, and a root of another name gives -12.
    if (m_document->OpenCount() != 0) throw ClientComplianceResponseReadFailure();
    if (!m_document->m_root) throw ClientComplianceDocReadFailure();
    if (!Named(*m_document->m_root, cComplianceDocumentRoot)) throw ClientComplianceDocBadDocumentType();
    const XMLElementPL::ElementList& elements = m_document->m_root->GetElementList();
    m_itemCount = 0;
    for (const XMLElementPL& element : elements) {
        if (Named(element, cComplianceItemName)) ++m_itemCount;
    }
    m_itemsDone = 0;
    // Points into the tree owned by m_document, so it is usable only as long as that document is
    // kept.
    m_nextElement = elements.begin();
}

void ClientAPIManager::EvaluateItems(TimeInterval budget) {
    Stopwatch stopwatch;
    stopwatch.Start();
    const Site& site = RequestSite();
    if (!m_document || !m_document->m_root) throw ClientComplianceDocReadFailure();
    // Repeated at the start of every slice, so that one answer does not mix results from different
    // content generations.
    if (m_filesMissing || AdviceList::TheAdviceList().Generation() != m_contentSnapshot) {
        throw ClientComplianceChangingConditions();
    }
    const XMLElementPL::ElementList& elements = m_document->m_root->GetElementList();
    while (m_nextElement != elements.end()) {
        // Runs for every element, including those skipped just below.
        m_cpuBudget->Balance(0);
        const XMLElementPL& element = *m_nextElement++;
        if (!Named(element, cComplianceItemName)) continue;
        ++m_itemsDone;
        EvaluateItem(site, element);
        // With base 20 and 4 items, the second gives 20 + 2 * 80 / 4 = 60. Multiplying first keeps
        // the integer division from losing the fraction early. m_itemCount cannot be 0 here, since
        // OpenDocument counted this element by the same name test.
        const uint32_t percent = m_progressBase + m_itemsDone * (100 - m_progressBase) / m_itemCount;
        // The last item computes to 100 and is capped at 99, as the answer has not been handed
        // over yet.
        Progress(percent < 99 ? percent : 99);
        // Tested after an item, so a call makes progress even with a tiny budget, and a long item
        // can overrun it. If time runs out on the last item, the next call finds the end and
        // completes.
        if (stopwatch.ElapsedTime() > budget) return;
    }
    // Leaves m_nextElement dangling; Complete clears m_processing, which keeps DoWork from coming
    // back here.
    m_document.reset();
    Complete();
}

// Adds one result per value, or a single error result. Values are held back until the evaluation
// has ended, so an expression failing after two values reports just the error. One that yields no
// values adds nothing.
void ClientAPIManager::EvaluateItem(const Site& site, const XMLElementPL& element) {
    const ComplianceDocumentItem item = ReadComplianceDocumentItem(element);
    std::vector<std::string> values;
    bool failed = false;
    byte area[cErrorMessageLength];
    // Declared outside the try block because the message is read after the evaluation context has
    // closed.
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    try {
        NewEvaluationContext scope(site.GetSiteMap(), cNoItem, false);
        StringGuardReceiver receiver(AdviceListReceiver::context);
        ContentEvaluationTimer timer(cTimerLabel, item.designator.AsChar());
        try {
            if (!RelevanceSubstitution::EvaluateRelevanceAsString(item.expression.AsChar(),
                                                                  item.expression.GetLength(), receiver, messages)) {
                failed = true;
            } else {
                for (const void* v = R::First_Value_Of_Inspector_Expression(receiver.Handle()); v;
                     v = R::Next_Value_Of_Inspector_Expression(receiver.Handle())) {
                    auto value = static_cast<const InspectorStringValue*>(v);
                    // Copied by length, as the values are used after the receiver and context are
                    // gone.
                    values.emplace_back(value->bytes, value->length);
                }
            }
        } catch (const CannotEvaluateNow&) {
            // Not a failure of this item: it ends the whole request with -22.
            throw ClientComplianceChangingConditions();
        } catch (const DebuggableException&) {
            failed = true;
            messages.HandleEvaluationException();
        } catch (const std::bad_alloc&) {
            // Running out of memory fails this item with its message.
            failed = true;
            messages.HandleEvaluationException();
        }
    } catch (const ClientComplianceChangingConditions&) {
        throw;
    } catch (const CannotEvaluateNow&) {
        throw ClientComplianceChangingConditions();
    } catch (const DebuggableException&) {
        // The context or the timer could not be set up: no result.
        return;
    }
    if (failed) {
        const ConstData message = messages.Message();
        std::string text = "Error: ";
        text.append(reinterpret_cast<const char*>(message.Start()), message.Length());
        m_response.Add(item.designator, StringPL(text.c_str(), static_cast<uint32_t>(text.size())), item.description,
                       item.comment);
        return;
    }
    for (const std::string& value : values) {
        m_response.Add(item.designator, StringPL(value.c_str(), static_cast<uint32_t>(value.size())),
                       item.description, item.comment);
    }
}

// The thread ignores the response if a newer request is already waiting; the next DoWork then
// takes that one.
void ClientAPIManager::Complete() {
    m_processing = false;
    m_response.m_progressState = ClientComplianceResponse::cStateComplete;
    m_thread->SetCompleteResponse(m_response);
}
