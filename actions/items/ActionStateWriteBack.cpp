#include "actions/items/ActionStateWriteBack.h"

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/SubActions.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/notations/NotationReference.h"

bool WriteBackActionState(MessageLocation& item, uint32_t index, bool stateSet, uint8_t code) {
    uint8_t storedCode = 0;
    {
        NotationReference notation(item);
        const NotationActionState& block = notation->ActionState();
        if (ActionStateBlock::IsStateSet(block) == stateSet && block.stateCode == code) return false;
        storedCode = block.stateCode;
    }
    if (item.Has(Notation::cMultiActionGroup) && stateSet && storedCode == StoredCode(ActionStateCode::NoState))
        StampSubActions(index, ActionStateCode::DependencyUnmet);
    NotationReference notation(item);
    NotationActionState& block = notation.Set()->ActionState();
    block.flagWord = stateSet ? static_cast<uint16_t>(block.flagWord | ActionStateFlags::cStateSet)
                              : static_cast<uint16_t>(block.flagWord & ~ActionStateFlags::cStateSet);
    block.stateCode = code;
    return true;
}
