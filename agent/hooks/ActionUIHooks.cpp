#include "agent/hooks/ActionUIHooks.h"

#include <memory>

#include "actions/lifecycle/ActionUIHooks.h"
#include "uilink/ActionUIReplies.h"
#include "uilink/UIActionData.h"
#include "uilink/UIActionProgressData.h"
#include "uilink/UIActionStartActionProgressData.h"
#include "uilink/UIConnect.h"
#include "uilink/UIMessageData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIRemoveActionData.h"
#include "uilink/UIRemoveAllData.h"
#include "uilink/UIRemoveMessageData.h"
#include "uilink/UIRemoveOfferData.h"
#include "uilink/pages/PreprocessRelevance.h"

namespace {

void PostOffer(const ActionOfferContent& offer) { WriteToIOMan(std::make_unique<UIOfferData>(offer)); }

void PostActionRequest(const ActionRequestContent& request) {
    WriteToIOMan(std::make_unique<UIActionData>(request));
}

void PostMessage(const ActionMessageContent& message) { WriteToIOMan(std::make_unique<UIMessageData>(message)); }

void PostActionProgress(const ActionProgressContent& progress) {
    WriteToIOMan(std::make_unique<UIActionProgressData>(progress));
}

void PostStartActionProgress(const ActionStartProgressContent& progress) {
    WriteToIOMan(std::make_unique<UIActionStartActionProgressData>(progress));
}

void PostRemoval(ActionUIRemoval removal, uint64_t actionId) {
    switch (removal) {
    case ActionUIRemoval::All:
        WriteToIOMan(std::make_unique<UIRemoveAllData>(actionId));
        return;
    case ActionUIRemoval::Message:
        WriteToIOMan(std::make_unique<UIRemoveMessageData>(actionId));
        return;
    case ActionUIRemoval::Offer:
        WriteToIOMan(std::make_unique<UIRemoveOfferData>(actionId));
        return;
    case ActionUIRemoval::Action:
        WriteToIOMan(std::make_unique<UIRemoveActionData>(actionId));
        return;
    }
}

}  // namespace

void InstallActionUIHooks() {
    ActionUIHooks& hooks = ActionUIHooks::The();
    hooks.PostOffer = &PostOffer;
    hooks.PostActionRequest = &PostActionRequest;
    hooks.PostMessage = &PostMessage;
    hooks.PostActionProgress = &PostActionProgress;
    hooks.PostStartActionProgress = &PostStartActionProgress;
    hooks.PostRemoval = &PostRemoval;
    hooks.TakeReplies = &TakeActionUIReplies;
    hooks.MakePageAvailable = &MakePageAvailable;
}
