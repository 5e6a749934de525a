// MergeAdvisoryReceiver: merges one content file into the content index with
// a NotationHolder that its caller owns and commits (gathering, and the
// restoring of a site's notations at start-up), through
// AdviceList::ReadAdviceFile. The holder must outlive the receiver; main
// thread.
#pragma once

#include "evaluation/readers/MergeReceiver.h"

class MergeAdvisoryReceiver : public MergeReceiver {
public:
    // Registers with the list and binds the file.
    MergeAdvisoryReceiver(NotationHolder& holder, AdviceList& list, MessageFile& file);

    // The holder's Commit.
    void Commit() override;

protected:
    NotationHolder* Holder() override { return &m_holder; }

private:
    NotationHolder& m_holder;
};
