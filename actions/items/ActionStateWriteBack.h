// The write-back of an action's evaluated state into its notation: after
// the state evaluation, the flag that a code is set and the code (an
// ActionData record's m_stateSet and m_stateCode) become the block's flag
// cStateSet and code byte. Reading or writing a notation can throw
// MessageFileError, which passes to the caller. Main thread only.
#pragma once

#include <cstdint>

class MessageLocation;

// When stateSet or code differs from the block of item (the index record at
// index): a multi-action group leader (Notation::cMultiActionGroup) that is
// held back (stateSet) while its stored code is 0 first gives every
// sub-action DependencyUnmet (StampSubActions); then flag and code are
// written as given. The code byte is copied even with stateSet false, where
// it means nothing. Returns whether the block was written; a block that
// already agrees is left alone and nobody is stamped.
bool WriteBackActionState(MessageLocation& item, uint32_t index, bool stateSet, uint8_t code);
