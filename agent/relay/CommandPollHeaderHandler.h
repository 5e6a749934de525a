// CommandPollHeaderHandler: the header hooks of a command poll. Besides the
// captures of ITClientHeaderHandler it turns every "x-ziv-command-siteversion:"
// and "x-ziv-command-hasiteversion:" line into a GatherCommand appended to
// the caller's list, which it does not own. Command polling also hands it
// the answer's body, whose lines have the same form. Owned by the caller for
// one exchange; the HTTP client calls it on the exchange's worker thread
// while the caller only polls.
#pragma once

#include <vector>

#include "agent/relay/GatherCommand.h"
#include "agent/relay/ITClientHeaderHandler.h"

class CommandPollHeaderHandler : public ITClientHeaderHandler {
public:
    // commands must outlive the handler.
    CommandPollHeaderHandler(const char* agent, const CaptureNames& names, std::vector<GatherCommand>& commands);

    // The captures, then one entry per well-formed site-version line that
    // starts a line of the text: first every "siteversion" line, then every
    // "hasiteversion" line (which also sets HaSiteVersionSeen). A value ends
    // in a version of 1 to 4294967295 after a separator character, and a
    // "hasiteversion" value has a 0 or 1 flag (blanks around it allowed)
    // and one more character before that; a line out of that form adds
    // nothing. A null text changes nothing. Throws std::bad_alloc only.
    void ProcessResponseHeader(const char* block) override;

    bool HaSiteVersionSeen() const { return m_haSiteVersionSeen; }

private:
    bool m_haSiteVersionSeen = false;
    std::vector<GatherCommand>& m_commands;
};
