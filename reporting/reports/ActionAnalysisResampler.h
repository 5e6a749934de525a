// ActionAnalysisResampler: decides, for every item of an action site,
// whether the action results the relay learns from must be computed again,
// and computes them into the ".qtp" file of the item's analysis id in the
// master action site's local directory (the report then carries and renames
// it). Two kinds of item are resampled: an old-style analysis shipped with
// an action (an "application/x-tavrel-itclient-analysis" item whose id is
// the action's with bit 31 set), whose own property lines are evaluated;
// and the status of a multi-action group or of an action marked
// ActionContent70, whose one property line is composed here. Changed
// results of an action the user took (or an offer he cancelled) also go to
// the UI as a progress record (ActionUIHooks::PostActionProgress).
//
// Only static operations over the process-wide content index; main thread
// only. A pass evaluates nothing and writes nothing for an item that is not
// due. The report manager calls ResampleActionAnalysis and keeps the time
// of the last pass itself.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/time/Instant.h"

class MessageLocation;

class ActionAnalysisResampler {
public:
    static constexpr uint64_t cAnalysisBit = 0x80000000ull;
    // How far before an analysis its action is looked for first.
    static constexpr uint32_t cActionSearchBack = 5;

    // One pass over the index, in order, with one last-action index shared
    // by the pass. An item's own file error is logged and ends only that
    // item; a file error reading the index's notations is logged "Error
    // running analysis: " with its text, followed by the debug event "Error
    // reading notation data while running action analysis", and passes on.
    static void ResampleActionAnalysis(bool force);
    // One item; lastActionIndex is the index of the last action met.
    static void ResampleOneActionAnalysis(bool force, uint32_t index, uint32_t& lastActionIndex);

    // The due tests of a group leader and of an ActionContent70 action.
    // Read notations: the file layer's exceptions pass on.
    static bool GroupAnalysisIsDue(const MessageLocation& item, uint32_t index);
    static bool SingleActionAnalysisIsDue(const MessageLocation& item);

    // Evaluates the analysis item's property lines for the action at (or
    // near) actionIndex.
    static void ResampleOldStyleAnalysis(uint32_t index, MessageLocation& analysis, bool force, uint32_t actionIndex);
    // Evaluates the group's or single action's status line.
    static void ResampleGroupAnalysis(uint32_t index, MessageLocation& item, bool force, bool groupLeader,
                                      bool actionContent70);

    // The analysis id of an item: bit 31 of its low word set.
    static constexpr uint64_t AnalysisIdOf(uint64_t id) { return id | cAnalysisBit; }
    // The action id of an analysis: its whole id with bit 31 cleared, so an
    // action id of 2^32 or more keeps its high word.
    static constexpr uint64_t ActionIdOf(uint64_t analysisId) { return analysisId & ~cAnalysisBit; }
    // The status property line of an item: "q<id>: action <id> as string &
    // "notexpired=" & "True" & ":relevant=" & "False" & ":"" (the words as
    // the flags say).
    static std::string StatusLine(uint64_t id, bool notExpired, bool relevant);
    // The index of the entry with the action id: first at hint, then from
    // cActionSearchBack entries before analysisIndex to the end, then from 0
    // up to there; the index's length when there is none.
    static uint32_t FindAction(uint64_t actionId, uint32_t analysisIndex, uint32_t hint);
};
