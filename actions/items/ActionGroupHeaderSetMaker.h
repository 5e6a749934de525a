// ActionGroupHeaderSetMaker: the ActionGroupHeaderReceiver that stores each
// known group header in an ActionGroupHeaderSet. Names are looked up in the
// set's word table; unknown fields are ignored. Number fields read decimal
// digits with blanks (space, tab) skipped; a malformed, empty or over-long
// number leaves the field as it was. Text fields keep the first 32 bytes;
// string fields the whole value. A field is stored when it is complete: at
// the next StartField or at ReceiveEnd; then the two limits also get their
// valid flag (true exactly when the value read as a number). The set belongs
// to the caller and must outlive the binding; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "actions/items/ActionGroupHeaderReceiver.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/IntegerMaker.h"
#include "foundation/streams/StringReceiver.h"

class ActionGroupHeaderSetMaker : public ActionGroupHeaderReceiver {
public:
    ActionGroupHeaderSetMaker() : m_text(Data(m_textBytes, ActionGroupHeaderSet::cTextCapacity)) {}
    ActionGroupHeaderSetMaker(const ActionGroupHeaderSetMaker&) = delete;
    ActionGroupHeaderSetMaker& operator=(const ActionGroupHeaderSetMaker&) = delete;

    // Binds the set and returns the maker.
    ActionGroupHeaderReceiver& operator()(ActionGroupHeaderSet& set);

    // Empties every field of the bound set (and its computed retry delay).
    void Reset() override;
    // Completes the previous field, then returns the receiver of this one's
    // value (DataReceiver::ignore for an unknown name or an unbound maker).
    DataReceiver& StartField(uint32_t index, ConstData name) override;
    // Completes the last field.
    void ReceiveEnd() override;

private:
    void CompleteField();

    ActionGroupHeaderSet* m_set = nullptr;
    // The field whose value is being read; cOtherHeader when none.
    ActionGroupHeaderSet::Header m_open = ActionGroupHeaderSet::cOtherHeader;
    IntegerMaker m_number;
    BufferFiller m_filler;
    unsigned char m_textBytes[ActionGroupHeaderSet::cTextCapacity] = {};
    Buffer m_text;
    StringReceiver m_string;
    std::string m_stringValue;
};
