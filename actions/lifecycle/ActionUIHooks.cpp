#include "actions/lifecycle/ActionUIHooks.h"

namespace {

void NoOffer(const ActionOfferContent&) {}
void NoActionRequest(const ActionRequestContent&) {}
void NoMessage(const ActionMessageContent&) {}
void NoActionProgress(const ActionProgressContent&) {}
void NoStartActionProgress(const ActionStartProgressContent&) {}
void NoRemoval(ActionUIRemoval, uint64_t) {}
void NoReplies() {}
void NoPage(const std::string&, const std::string&, uint32_t) {}

}  // namespace

constinit const ActionUIHooks ActionUIHooks::cDefaults{
    .PostOffer = NoOffer,
    .PostActionRequest = NoActionRequest,
    .PostMessage = NoMessage,
    .PostActionProgress = NoActionProgress,
    .PostStartActionProgress = NoStartActionProgress,
    .PostRemoval = NoRemoval,
    .TakeReplies = NoReplies,
    .MakePageAvailable = NoPage,
};
