// ClientMirrorDownloadActionParser: the agent's download pre-pass. Its
// conditions and "parameter" lines go through relevance substitution in the
// current evaluation context (none is set up for the action's site here);
// the parameters it reads are added to the action's parameter table, which
// the caller owns and which must outlive the parser. Main thread only (it
// uses the relevance engine).
#pragma once

#include "actions/items/ActionParameterTable.h"
#include "actions/script/MirrorDownloadActionParser.h"

class ClientMirrorDownloadActionParser : public MirrorDownloadActionParser {
public:
    explicit ClientMirrorDownloadActionParser(ActionParameterTable& parameters) : m_parameters(parameters) {}

    // True when the substituted condition, stripped of white space at both
    // ends, is "true" (ASCII case folded). Throws SubstitutionError when the
    // substitution fails.
    bool EvaluateCondition(ConstData condition) override;

protected:
    // Adds the substituted argument to the table (not percent-decoded); a
    // failed substitution or a malformed or repeated definition adds nothing.
    void ProcessParameterCommand() override;

private:
    ActionParameterTable& m_parameters;
};
