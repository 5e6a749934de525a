#include "actions/script/ClientMirrorDownloadActionParser.h"

#include "actions/script/ConditionText.h"
#include "evaluation/RelevanceSubstitution.h"

bool ClientMirrorDownloadActionParser::EvaluateCondition(ConstData condition) {
    Stringy result;
    if (!RelevanceSubstitution::SubstituteStrings(condition.Chars(), condition.Length(), result)) {
        throw SubstitutionError(m_lineNumber);
    }
    return IsTrueCondition(result);
}

void ClientMirrorDownloadActionParser::ProcessParameterCommand() {
    const ConstData argument = GetArgument();
    Stringy definition;
    if (!RelevanceSubstitution::SubstituteStrings(argument.Chars(), argument.Length(), definition)) return;
    m_parameters.Add(definition.AsConstData(), false);
}
