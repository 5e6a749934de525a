// The exceptions shared with the relevance engine that the agent's own code
// raises from inside an evaluation callback (the application-usage
// inspectors, for instance). The engine turns them into the error text of the
// expression. Values; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// An evaluation needed a context the agent could not give.
ZIV_EXCEPTION_CLASS(NoInspectorContext, DebuggableException);

// An error whose text is chosen by whoever raises it; GetErrorText is what
// the user sees, with nothing before it. The base gives the empty text.
class InspectorDefinedError : public DebuggableException {
public:
    virtual ConstData GetErrorText() const noexcept { return ConstData(); }
    ZIV_EXCEPTION_NAME(InspectorDefinedError)
};
