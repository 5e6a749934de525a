// MastheadOperatorSetManager: the process-wide current operator set (itself
// a MastheadOperatorSet, empty at start), taken from the action-site
// masthead, and the reconciliation that keeps this computer subscribed to
// exactly the operator sites of the operators that are both in the current
// set and named in the "Administrators" setting list. Agent control calls
// UpdateSet when it loads the action-site masthead and ResolveOperatorSites
// at start-up, after an update that changed the set and after the
// administrator commands. Main thread only.
#pragma once

#include "formats/url/URL.h"
#include "foundation/strings/FileLocation.h"
#include "sites/operators/MastheadOperatorSet.h"

class Masthead;

class MastheadOperatorSetManager : public MastheadOperatorSet {
public:
    // Reads the operator list of the loaded action-site masthead (file is
    // its file) into a new set; a missing part or one without the version
    // line gives the empty set (debug message "No valid operator set in
    // action site masthead", else "Valid operator set loaded from action
    // site masthead"; a part that cannot be read counts as missing). True,
    // and the current set replaced, when the new set differs from it.
    bool UpdateSet(const FileLocation& file, const Masthead& masthead);

    // Removes every operator site whose operator is not both in the current
    // set and in "Administrators" ("Removing operator site (operator no
    // longer valid)"), or whose URL differs from the one the action site's
    // URL and the operator's sequence number give ("Removing operator site
    // (url mismatch)"); then subscribes, from the masthead file, the site of
    // each listed administrator in the set that has none ("Adding operator
    // site (" name ")"). Throws BadActionsiteURL when actionSiteURL does not
    // end in "/actionsite" (the reconciliation stops there).
    void ResolveOperatorSites(const FileLocation& file, const URL& actionSiteURL);
};

// The current operator set.
extern MastheadOperatorSetManager mastheadOperatorSetManager;
