// The sub-actions of a multi-action group in the content index
// (AdviceList::TheAdviceList()): the leaf items inside the group leader's
// byte range whose notation records them as actions (flag word bit
// ActionStateFlags::cKindAction, set when the item is merged into the
// index). Sub-actions are addressed by their 0-based position in the group.
// A leaf whose kind is not recorded yet is not counted. Reading a notation
// can throw MessageFileError, which passes to the caller. Main thread only.
#pragma once

#include <cstdint>

#include "actions/items/ActionStateCode.h"

// The index position of the group's n-th sub-action (from 0), or the
// index's record count when the group has fewer. leaderIndex must be a
// record of the index.
uint32_t FindSubActionAdviceListIndex(uint32_t leaderIndex, uint16_t n);

// How many sub-actions the group has (0 for none, or for a leaf action).
uint32_t CountSubActions(uint32_t leaderIndex);

// Gives every sub-action of the group the code: flag cStateSet and the code
// byte, written only into the notations that do not already hold both.
void StampSubActions(uint32_t leaderIndex, ActionStateCode code);
