// ActionFieldReceiver: reads the header fields of an action part into an
// ActionData: 27 field names mapped to the record's fields, numbers read as
// 32-bit decimals (a malformed one leaves the field as it was), texts cut to
// their field's capacity or kept whole, each "action-parameter" added to the
// parameter table and each "action-download-prefetch" to the download list.
// The relevance clauses of "activate-when" fields are evaluated one by one as
// they arrive, each with the site of the "site-context" and the origin item
// of the "kestle-context" read before it (current while it is evaluated,
// restored after, also when it throws), so that reading can stop at the
// first false one. The body is not read. A record without a parameter
// table (m_parameters null) keeps no parameters.
//
// Three modes: every clause evaluated (an item without group headers), group
// mode (the options come from the item's group headers: only
// "action-requires-downloads", "site-context", "kestle-context",
// "content-type" and "action-parameter" are read, no clause), or only the
// first clause (a sub-action of a multiple-action group).
//
// The caller feeds the part's bytes through a LineMaker and a MessageMaker,
// chunk by chunk while KeepReading(), then ends the line maker; when
// m_stateSet is then set, ClauseText() is the false clause. Exceptions of the
// clause evaluation (InspectorInterruption, the run control's ControlAction)
// and of the content-type reader (ContentTypeParameterTooLong) pass to the
// caller. The clauses are evaluated on AdviceListReceiver::context, which
// must be set and the engine bound when the receiver is made. One receiver
// reads one part once; owned by its caller, on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "actions/items/ActionData.h"
#include "evaluation/guards/GuardReceiver.h"
#include "foundation/bytes/BufferOfCapacity.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/DataTee.h"
#include "foundation/streams/IntegerMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

class ActionFieldReceiver : public MessageReceiver {
public:
    static constexpr uint32_t cParameterCapacity = 1024;
    static constexpr uint32_t cPrefetchCapacity = 1024;

    // testAllClauses: evaluate every "activate-when" clause up to the first
    // false one, not only the first; groupMode: the item's options come from
    // its group headers. Throws what the engine throws making the guard.
    ActionFieldReceiver(ActionData& data, bool testAllClauses, bool groupMode);
    ~ActionFieldReceiver() override = default;
    ActionFieldReceiver(const ActionFieldReceiver&) = delete;
    ActionFieldReceiver& operator=(const ActionFieldReceiver&) = delete;

    // Drops any clause collected.
    void Start(uint32_t position) override;
    // The receiver of the field's value, chosen by its (lower-case) name;
    // DataReceiver::ignore for a name not read in this mode.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Adds a parameter or a prefetch download; evaluates a clause.
    void EndField(uint32_t position) override;
    // Records the body's offset and stops the reading: the body is not read.
    LineReceiver& StartBody(uint32_t position) override;
    // Records the end, "trivial-action" (not in group mode) and the content type.
    void ReceiveEnd(uint32_t position) override;

    // True until the body starts or a clause is false; the caller stops
    // feeding bytes once it is false.
    bool KeepReading() const { return m_keepReading; }
    // The latest clause evaluated (the false one when m_stateSet is set).
    const std::string& ClauseText() const { return m_clauseText; }

private:
    bool TakesClause() const;
    DataReceiver& StartClause();
    void EvaluateClause();
    void AddParameter();
    void AddPrefetch();

    ActionData& m_data;
    GuardReceiver m_guard;
    DataTee<2> m_tee;
    bool m_inClause = false;
    bool m_parameterPending = false;
    bool m_prefetchPending = false;
    bool m_keepReading = true;
    const bool m_testAllClauses;
    const bool m_groupMode;
    BufferFiller m_filler;
    BufferOfCapacity<cParameterCapacity> m_parameterBuffer;
    BufferOfCapacity<cPrefetchCapacity> m_prefetchBuffer;
    StringReceiver m_string;
    IntegerMaker m_number;
    ContentTypeReceiver m_contentTypeReceiver;
    StructuredFieldMaker m_contentTypeLexer;
    std::string m_clauseText;
    uint32_t m_trivialValue = 0;
};
