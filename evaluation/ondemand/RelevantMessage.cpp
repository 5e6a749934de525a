/*
 * Evaluates one item on demand by sending its header bytes through a LineMaker and a MessageMaker
 * to a RelevantMessageFieldReceiver, which hands its decisions back through AdviceStart. All of it
 * happens inside the constructor, so the getters read a finished outcome. A relevant leaf or group
 * leader is then checked against its enclosing messages, each evaluated by a nested
 * RelevantMessage.
 */
#include "evaluation/ondemand/RelevantMessage.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/ondemand/RelevantMessageFieldReceiver.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "runtime/files/FileReadingLoop.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cReadPieceSize = 1024;

}  // namespace

RelevantMessage::RelevantMessage(uint32_t index, const MessageLocation& location)
    : RelevantMessage(index, location, true) {}

RelevantMessage::RelevantMessage(uint32_t index, const MessageLocation& location, bool checkAncestors)
    : m_targeted(location.Has(Notation::cBeenTargeted)),
      m_failed(location.Has(Notation::cFailed)),
      m_expired(location.Has(Notation::cExpired)),
      m_location(&location),
      m_index(index) {
    // The flags from the index stand as the outcome if the header ends without AdviceStart being
    // called.
    m_result.relevant = location.Has(Notation::cRelevant);
    Evaluate(checkAncestors);
}

void RelevantMessage::AdviceStart(const GuardResult& result, uint32_t bodyOffset, bool targeted, bool failed,
                                  bool expired, bool hasDelay, bool runToCompletion, bool continueOnError,
                                  bool applicable, bool becameApplicable, bool subAction,
                                  bool clearChildApplicability) {
    m_result = result;
    m_bodyOffset = bodyOffset;
    m_targeted = targeted;
    m_failed = failed;
    m_expired = expired;
    m_hasDelay = hasDelay;
    m_runToCompletion = runToCompletion;
    m_continueOnError = continueOnError;
    m_applicable = applicable;
    m_becameApplicable = becameApplicable;
    m_subAction = subAction;
    m_clearChildApplicability = clearChildApplicability;
    // Ends the loop in ReadHeader, so the body is not read beyond the piece already in the buffer.
    m_reading = false;
}

void RelevantMessage::ReadHeader() {
    const Site* site = m_location->GetSite();
    NewEvaluationContext scope(site ? site->GetSiteMap() : nullptr, m_index, true);
    MessageFile& file = m_location->File();
    OpenFileScope open(file);
    RelevantMessageFieldReceiver fields(*this);
    MessageMaker messages(fields);
    LineMaker lines(messages);
    lines.Start();
    const Range<unsigned long>& range = m_location->GetRange();
    byte buffer[cReadPieceSize];
    for (FileReadingLoop loop(Data(buffer, sizeof buffer), file.ReadingPath(), range.begin, range.end);
         loop.Remaining() > 0 && m_reading; ++loop)
        lines.Receive(loop.Chunk());
    if (m_reading) lines.ReceiveEnd();
    // Turns an offset within the item into one within the file: 120 in an item that begins at 5000
    // gives 5120.
    m_bodyOffset += static_cast<uint32_t>(range.begin);
}

void RelevantMessage::Evaluate(bool checkAncestors) {
    ReadHeader();
    if (!checkAncestors || !m_result.relevant) return;
    AdviceList& list = AdviceList::TheAdviceList();
    if (!list.IsLeafOrGroupLeader(*m_location, m_index)) return;
    uint32_t at = m_index;
    // A parent lies ParentOffset entries back, and 0 means there is none: item 12 with offset 3
    // has its parent at 9. The last test keeps the unsigned subtraction from wrapping.
    while (at < list.GetLength() && list[at].ParentOffset() != 0 && at >= list[at].ParentOffset()) {
        at -= list[at].ParentOffset();
        // Evaluated without its own ancestor check, since this loop climbs the chain itself.
        RelevantMessage ancestor(at, list[at], false);
        if (ancestor.Relevant()) continue;
        m_result = GuardResult();
        return;
    }
}
