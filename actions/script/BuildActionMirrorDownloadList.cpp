// The download pre-pass of an action about to be taken.
#include "actions/script/BuildActionMirrorDownloadList.h"

#include "actions/script/ClientMirrorDownloadActionParser.h"
#include "evaluation/loading/WinVersion.h"

void BuildActionMirrorDownloadList(DownloadList& list, ConstData script, ActionParameterTable* parameters) {
    if (!parameters) return;
    ClientMirrorDownloadActionParser parser(*parameters);
    // The callers take neither the answer nor the version: whether the
    // action needs downloads is read from the list itself.
    WinVersion requiredVersion(0, 0, 0, 0);
    parser.BuildMirrorDownloadList(script, list, requiredVersion);
}
