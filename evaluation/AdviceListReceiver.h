// AdviceListReceiver: the receiver of the content index. So far it holds the
// evaluation context that every receiver and guard hands to the relevance
// engine (null until the agent's context is built), and the index
// adjustment the content index calls on every registered receiver when it
// takes the run [start, end) out. Main thread only.
#pragma once

#include <cstdint>

#include "evaluation/InspectorContext.h"

class AdviceListReceiver {
public:
    virtual ~AdviceListReceiver() = default;

    // The index removed the handles [start, end); restart: the caller
    // starts the background evaluation again itself.
    virtual void AdjustIndices(uint32_t start, uint32_t end, bool restart) = 0;

    static InspectorContext* context;
};
