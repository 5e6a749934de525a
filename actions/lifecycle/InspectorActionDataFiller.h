// InspectorActionDataFiller: fills the engine's InspectorActionData record
// for one action item of the content index (AdviceList::TheAdviceList()),
// from the item's index record (MessageFlags, id), its notation (dates and
// the action-state block) and, for a group leader, its sub-actions; and
// finds the action item with a given id for the look-up by id. The action
// manager's three action-data callbacks are built on it (they add what they
// know of the running action). The filler is a short-lived view of what the
// manager holds (whether offers can be displayed, the download pending list,
// the parameter lookup); it owns nothing. Main thread only, inside
// evaluations; reading a notation throws MessageFileError, which passes.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"

class PendingList;

class InspectorActionDataFiller {
public:
    InspectorActionDataFiller(bool canDisplayOffers, const PendingList& pendingList,
                              InspectorActionParameterLookup lookup)
        : m_canDisplayOffers(canDisplayOffers), m_pendingList(pendingList), m_lookup(lookup) {}

    // Fills the record from the item at index, which must be below the
    // index's record count. For every item: the item's flags, id, dates,
    // state (an offer not taken up shows OfferAvailable while offers can be
    // displayed, else OfferNotDisplayable), counters, times and the lookup.
    // For a leaf: its own script line, stop line and pending-list entry, no
    // described action (0) and no sub-action (0xFFFFFFFF); running, origin
    // and failed are not written (the callbacks decide running and origin).
    // For a group leader: the restart flags and the last change gathered
    // from its sub-actions, the current sub-action described when it has
    // ever been relevant (else the leader itself), running set while the
    // group is under way, origin 0 and failed. Reserved bytes stay as they
    // are.
    void Fill(uint32_t index, InspectorActionData& data) const;

    // The position of the action item with the id among the leaf actions and
    // group leaders of action sites, searched as OutwardItemSearch does from
    // the evaluation's current item (the remembered hit first); callback,
    // when given, is called once every 12 candidates examined (the count
    // runs on across calls). False when there is none.
    static bool FindActionItem(uint64_t id, void (*callback)(), uint32_t& index);
    // A fresh process's look-up memory (tests).
    static void ForgetLookups();

private:
    bool PendingListed(uint64_t id) const;
    // The group part of Fill; answers whether it set the run counter.
    bool FillGroup(uint32_t index, InspectorActionData& data) const;

    bool m_canDisplayOffers;
    const PendingList& m_pendingList;
    InspectorActionParameterLookup m_lookup;
};
