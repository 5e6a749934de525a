// FormatOverrideScope: brings one translation set into force in a context,
// in front of every set already there, for as long as the scope lives. The
// set and the context must outlive the scope. Main thread only.
#pragma once

#include "foundation/containers/LinkNode.h"
#include "notifyui/text/FormatOverrideSet.h"

class FormatOverrideContext;

class FormatOverrideScope : public LinkNode<FormatOverrideScope> {
public:
    FormatOverrideScope(const FormatOverrideSet& set, FormatOverrideContext& context);
    // Leaves the context (the node's destructor unlinks it).
    ~FormatOverrideScope() = default;

    const FormatOverrideSet& Set() const { return m_set; }

private:
    const FormatOverrideSet& m_set;
};
