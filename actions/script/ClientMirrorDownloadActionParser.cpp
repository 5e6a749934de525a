#include "actions/script/ClientMirrorDownloadActionParser.h"

#include "evaluation/RelevanceSubstitution.h"
#include "foundation/bytes/Ascii.h"

bool ClientMirrorDownloadActionParser::EvaluateCondition(ConstData condition) {
    Stringy result;
    if (!RelevanceSubstitution::SubstituteStrings(condition.Chars(), condition.Length(), result)) {
        throw SubstitutionError(m_lineNumber);
    }
    result.StripLeadingAndTrailingWhite();
    return Ascii::EqualIgnoringCase(result.AsConstData(), ConstData("true"));
}

void ClientMirrorDownloadActionParser::ProcessParameterCommand() {
    const ConstData argument = GetArgument();
    Stringy definition;
    if (!RelevanceSubstitution::SubstituteStrings(argument.Chars(), argument.Length(), definition)) return;
    m_parameters.Add(definition.AsConstData(), false);
}
