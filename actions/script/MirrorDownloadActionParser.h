// MirrorDownloadActionParser: the download pre-pass. It reads a whole script
// once, before the action starts, and lists the files its download lines
// will need (download, download as, prefetch), with the digest and size a
// following "continue if" gives; lines in branches that do not run still
// give entries, marked not required. Subclasses say how conditions and
// "parameter" lines are evaluated. One pass per object, one thread.
#pragma once

#include <string>

#include "actions/downloads/DownloadList.h"
#include "actions/script/ActionShellParser.h"

class MirrorDownloadActionParser : public ActionShellParser {
public:
    // Longest download name the action's download folder takes.
    static constexpr uint32_t cMaxDownloadNameLength = 32;

    // Resets list, marks it as built from the script and fills it; sets
    // requiredVersion to the highest minimum version of the script's
    // commands. True when the list holds at least one entry. Reads the script
    // through its own cursor: the caller's text is not changed. Throws the
    // syntax errors of the parser, PrefetchCommandSyntaxError for a prefetch
    // line without its four tokens, DownloadNameError for a bad name; any
    // other failure (std::bad_alloc aside) becomes a plain
    // ActionSyntaxError. On a throw the list holds what was added so far.
    bool BuildMirrorDownloadList(ConstData script, DownloadList& list, WinVersion& requiredVersion);

    // Throws DownloadNameError for a name longer than 32 bytes, beginning
    // with '.', or holding a byte other than an ASCII letter, digit, '_',
    // '.' or '-'. The empty name passes (the URL's last part is used).
    void InsureGoodName(ConstData name) const;
    // The test under InsureGoodName: whether a download name is at most 32
    // bytes, does not begin with '.' and holds only ASCII letters, digits,
    // '_', '.' and '-'. The empty name passes.
    static bool IsGoodDownloadName(ConstData name);

protected:
    // A "parameter" line of a branch that runs; works on GetArgument().
    virtual void ProcessParameterCommand() = 0;

private:
    // The download line seen last, waiting for its "continue if".
    struct PendingDownload {
        std::string name;
        std::string digest = "sha1:null";
        std::string size = "size:null";
        std::string url;
        bool inBranch = false;
        bool digestWanted = false;
        bool sizeWanted = false;
    };

    void ReadDownloadLine(bool inBranch, DownloadList& list);
    void ReadPrefetchLine(bool inBranch, DownloadList& list);
    void ReadContinueIf();
    void FlushPending(DownloadList& list);

    PendingDownload m_pending;
};
