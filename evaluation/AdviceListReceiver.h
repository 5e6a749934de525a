// AdviceListReceiver: the receiver of the content index. So far it holds the
// evaluation context that every receiver and guard hands to the relevance
// engine (null until the agent's context is built). Main thread only.
#pragma once

#include "evaluation/InspectorContext.h"

class AdviceListReceiver {
public:
    static InspectorContext* context;
};
