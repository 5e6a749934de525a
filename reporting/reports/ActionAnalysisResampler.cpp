#include "reporting/reports/ActionAnalysisResampler.h"

#include <string>

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentFiller.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/MessageFormatError.h"
#include "actions/items/SubActions.h"
#include "actions/lifecycle/ActionEvaluationSteps.h"
#include "actions/lifecycle/ActionUIContent.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/ContentEvaluationTimer.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisContentTypes.h"
#include "evaluation/analyses/AnalysisProcessor.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/streams/LineMaker.h"
#include "reporting/reports/DetermineKestleType.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "sites/MessageFileError.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

AdviceList& Index() { return AdviceList::TheAdviceList(); }

const Site* MasterActionSite() {
    for (const Site* site = Site::list; site; site = site->Next())
        if (site->IsMasterActionSite()) return site;
    return nullptr;
}

// What the stop rules and the progress record read of an action's state.
struct ActionFacts {
    bool found = false;
    bool handled = false;   // the user has answered (flag word 0x0400)
    bool accepted = false;  // the offer was accepted (flag word 0x0100)
    bool offer = false;
    bool cancelledOffer = false;
    uint16_t tryCount = 0;
    uint16_t runCount = 0;
    uint64_t id = 0;
};

ActionFacts FactsOf(const MessageLocation& item, const Notation& notation) {
    const NotationActionState& state = notation.ActionState();
    ActionFacts facts;
    facts.found = true;
    facts.handled = (state.flagWord & ActionStateFlags::cHandled) != 0;
    facts.accepted = (state.flagWord & ActionStateFlags::cOfferAccepted) != 0;
    facts.offer = item.Has(Notation::cOffer);
    facts.cancelledOffer = facts.offer && (state.flagWord & ActionStateFlags::cStateSet) != 0 && !facts.accepted &&
                           state.stateCode == static_cast<uint8_t>(ActionStateCode::CancelledByUser);
    facts.tryCount = state.tryCount;
    facts.runCount = state.runCount;
    facts.id = item.Id();
    return facts;
}

// The two stop rules: the user has not answered (unless forced), and an
// offer neither accepted nor cancelled whose analysis never was relevant.
bool MustStop(const ActionFacts& facts, bool force, bool everRelevant) {
    if (!force && !facts.handled) return true;
    return facts.offer && !facts.accepted && !facts.cancelledOffer && !everRelevant;
}

// Changed results of an action the user took go to the UI as progress.
void PostProgress(const ActionFacts& facts, const AnalysisProcessor& processor) {
    if (!(facts.found && (!facts.offer || facts.accepted || facts.cancelledOffer))) return;
    if (!facts.handled && facts.tryCount == 0) return;
    ActionProgressContent progress;
    progress.id = facts.id;
    progress.tryCount = static_cast<uint16_t>(facts.tryCount + (facts.runCount == 0 ? 1 : 0));
    std::string results;
    FileItem file;
    if (file.TryToGet(processor.TemporaryLocation())) {
        FileReadingPath path;
        path.OpenExisting(processor.TemporaryLocation());
        byte buffer[4096];
        for (FileReadingLoop loop(Data(buffer, sizeof buffer), path, 0); loop.Unfinished(); ++loop)
            results.append(loop.Chunk().Chars(), loop.Chunk().Length());
    }
    while (!results.empty() && (results.back() == '\r' || results.back() == '\n')) results.pop_back();
    progress.stateText = results;
    progress.isOffer = facts.offer;
    ActionUIHooks::The().PostActionProgress(progress);
}

void LogItemError(const char* prefix, const std::exception& error) {
    Log::MakeEntry((std::string(prefix) + error.what()).c_str());
}

}  // namespace

std::string ActionAnalysisResampler::StatusLine(uint64_t id, bool notExpired, bool relevant) {
    const std::string number = std::to_string(id);
    std::string line = "q" + number + ": action " + number + " as string & ";
    line += "\"notexpired=\" & ";
    line += notExpired ? "\"True\"" : "\"False\"";
    line += " & \":relevant=\" & ";
    line += relevant ? "\"True\"" : "\"False\"";
    line += " & \":\"";
    return line;
}

uint32_t ActionAnalysisResampler::FindAction(uint64_t actionId, uint32_t analysisIndex, uint32_t hint) {
    AdviceList& index = Index();
    const uint32_t length = index.GetLength();
    if (hint < length && index[hint].Id() == actionId) return hint;
    const uint32_t back = analysisIndex > cActionSearchBack ? analysisIndex - cActionSearchBack : 0;
    for (uint32_t i = back; i < length; ++i)
        if (index[i].Id() == actionId) return i;
    for (uint32_t i = 0; i < back && i < length; ++i)
        if (index[i].Id() == actionId) return i;
    return length;
}

bool ActionAnalysisResampler::GroupAnalysisIsDue(const MessageLocation& item, uint32_t index) {
    if (!item.Has(Notation::cBeenReceived) && item.Has(Notation::cApplicable) && !item.Has(Notation::cRelevant))
        return false;
    NotationReference notation(item);
    if ((notation->Flags() & Notation::cBeenTargeted) == 0) return false;
    const Instant analysed = notation->DateAnalyzed();
    if (notation->DateChanged() >= analysed) return true;
    const uint16_t subActions = notation->ActionState().currentLine;
    if (subActions == 0) return false;
    const uint32_t last = FindSubActionAdviceListIndex(index, static_cast<uint16_t>(subActions - 1));
    if (last >= Index().GetLength()) return false;
    NotationReference lastNotation(Index()[last]);
    return lastNotation->DateChanged() >= analysed;
}

bool ActionAnalysisResampler::SingleActionAnalysisIsDue(const MessageLocation& item) {
    NotationReference notation(item);
    return (notation->Flags() & Notation::cBeenTargeted) != 0 && notation->DateChanged() >= notation->DateAnalyzed();
}

void ActionAnalysisResampler::ResampleOneActionAnalysis(bool force, uint32_t index, uint32_t& lastActionIndex) {
    MessageLocation& item = Index().Record(index);
    const Site* site = item.GetSite();
    if (!site || !site->IsAnyActionSite() || item.Has(Notation::cSuppressReporting)) return;
    const bool groupLeader = Index().IsMultiActionGroupLeader(index);
    const bool content70 = item.Has(Notation::cActionContent70);
    const bool notified = item.Has(Notation::cUserNotify) && item.Has(Notation::cLeaf) && !content70;
    const bool due = notified || (groupLeader && GroupAnalysisIsDue(item, index)) ||
                     (!groupLeader && content70 && SingleActionAnalysisIsDue(item));
    if (!due) return;
    if (groupLeader || content70) {
        ResampleGroupAnalysis(index, item, force, groupLeader, content70);
        return;
    }
    NotationReference notation(item);
    uint16_t kind = notation->ActionState().flagWord & ActionStateFlags::cKindMask;
    if (kind == 0) {
        try {
            DetermineKestleType(item, notation);
        } catch (const MessageFormatError&) {
            // A malformed item has no results to compute; it must not end
            // the pass for the items after it.
            return;
        }
        kind = notation->ActionState().flagWord & ActionStateFlags::cKindMask;
    }
    if (kind & ActionStateFlags::cKindAction) lastActionIndex = index;
    if ((kind & ActionStateFlags::cKindAnalysis) &&
        !(kind & (ActionStateFlags::cKindNewStyleAnalysis | ActionStateFlags::cKindAnalysisTemplate)))
        ResampleOldStyleAnalysis(index, item, force, lastActionIndex);
}

void ActionAnalysisResampler::ResampleActionAnalysis(bool force) {
    uint32_t lastActionIndex = 0;
    try {
        for (uint32_t i = 0; i < Index().GetLength(); ++i) ResampleOneActionAnalysis(force, i, lastActionIndex);
    } catch (const FileIOError& error) {
        LogItemError("Error running analysis: ", error);
        EMsg::DebugMessage("Error reading notation data while running action analysis");
        throw;
    } catch (const MessageFileError& error) {
        LogItemError("Error running analysis: ", error);
        EMsg::DebugMessage("Error reading notation data while running action analysis");
        throw FileIOError();
    }
}

void ActionAnalysisResampler::ResampleOldStyleAnalysis(uint32_t index, MessageLocation& analysis, bool force,
                                                       uint32_t actionIndex) {
    try {
        const uint64_t analysisId = analysis.Id();
        ActionFacts facts;
        if ((analysisId & cAnalysisBit) != 0 || (analysisId >> 32) != 0) {
            const uint32_t at = FindAction(ActionIdOf(analysisId), index, actionIndex);
            if (at < Index().GetLength()) {
                NotationReference notation(Index()[at]);
                facts = FactsOf(Index()[at], *notation);
            }
        }
        if (MustStop(facts, force, analysis.Has(Notation::cEverRelevant))) return;
        {
            ContentEvaluationTimer timer("Analysis Relevance", analysis);
            ActionEvaluationSteps::ApplyFreshRelevance(index, analysis);
        }
        if (!analysis.Has(Notation::cRelevant)) {
            analysis.SetUserNotify(false);
            return;
        }
        const Site* master = MasterActionSite();
        if (!master) return;
        ActionContent content;
        MessageFile& file = analysis.File();
        const uint32_t start = static_cast<uint32_t>(analysis.GetRange().begin);
        const ActionContentFiller filler(content, file, start, static_cast<uint32_t>(analysis.GetRange().end));
        if (!content.m_parts.IsEmpty() || content.m_type.Code() != AnalysisContentTypes::cAnalysis) return;
        const std::string siteContext = MakeString(filler.SiteContext());
        const std::string kestleContext = MakeString(filler.KestleContext());

        NewEvaluationContext context(master->GetSiteMap(), index, false);
        AnalysisProcessor processor(analysisId, master, AdviceListReceiver::context);
        {
            LineMaker lines(processor.GetLineReceiver());
            lines.Start(0);
            OpenFileScope open(file);
            byte buffer[4096];
            for (FileReadingLoop loop(Data(buffer, sizeof buffer), file.ReadingPath(), start + content.m_rangeStart,
                                      start + content.m_rangeEnd);
                 loop.Unfinished(); ++loop)
                lines.Receive(loop.Chunk());
            ContentEvaluationTimer timer("Analysis", analysis);
            lines.ReceiveEnd();
        }
        const Instant now = Instant::Now();
        if (processor.SaveDifferentResults()) {
            Index().EvaluateKestleRelevance(ConstData(siteContext), ConstData(kestleContext));
            if (facts.found) PostProgress(facts, processor);
        }
        analysis.SetDateAnalyzed(now);
    } catch (const FileIOError& error) {
        LogItemError("Error running old style analysis: ", error);
    } catch (const MessageFileError& error) {
        LogItemError("Error running old style analysis: ", error);
    } catch (const MessageFormatError& error) {
        // A malformed analysis ends its own work only, as a file error does.
        LogItemError("Error running old style analysis: ", error);
    }
}

void ActionAnalysisResampler::ResampleGroupAnalysis(uint32_t index, MessageLocation& item, bool force,
                                                    bool groupLeader, bool actionContent70) {
    const char* failure = groupLeader ? "Error running group analysis: " : "Error running single action analysis: ";
    try {
        ActionFacts facts;
        uint16_t stopLine = 0;
        uint8_t stateCode = 0;
        bool stateSet = false;
        {
            NotationReference notation(item);
            facts = FactsOf(item, *notation);
            stopLine = notation->ActionState().stopLine;
            stateCode = notation->ActionState().stateCode;
            stateSet = (notation->ActionState().flagWord & ActionStateFlags::cStateSet) != 0;
        }
        if (MustStop(facts, force, item.Has(Notation::cEverRelevant))) return;
        {
            ContentEvaluationTimer timer(groupLeader ? "Group Analysis Relevance" : "Single Action Analysis Relevance",
                                         item);
            ActionEvaluationSteps::ApplyFreshRelevance(index, item);
        }
        bool relevant = item.Has(Notation::cFailed);
        if (groupLeader && actionContent70) {
            relevant = stopLine != 0 ||
                       (stateSet && stateCode == static_cast<uint8_t>(ActionStateCode::RestartPending));
            for (uint16_t n = 0; !relevant; ++n) {
                const uint32_t sub = FindSubActionAdviceListIndex(index, n);
                if (sub >= Index().GetLength()) break;
                relevant = Index()[sub].Has(Notation::cFailed) && Index()[sub].Has(Notation::cFailedValid);
                if (n == 0xFFFF) break;
            }
        }
        const Site* master = MasterActionSite();
        if (!master) return;
        const uint64_t analysisId = AnalysisIdOf(item.Id());
        NewEvaluationContext context(master->GetSiteMap(), index, false);
        AnalysisProcessor processor(analysisId, master, AdviceListReceiver::context);
        {
            LineMaker lines(processor.GetLineReceiver());
            lines.Start(0);
            lines.Receive(ConstData(StatusLine(item.Id(), !item.Has(Notation::cExpired), relevant)));
            ContentEvaluationTimer timer(groupLeader ? "Group Analysis" : "Single Action Analysis", item);
            lines.ReceiveEnd();
        }
        const Instant now = Instant::Now();
        if (processor.SaveDifferentResults()) PostProgress(facts, processor);
        item.SetDateAnalyzed(now);
    } catch (const FileIOError& error) {
        LogItemError(failure, error);
    } catch (const MessageFileError& error) {
        LogItemError(failure, error);
    }
}
