// MergeBackgroundReceiver: the background pool's merge receiver for a content
// file that changed since it was last parsed. Bound to each file with
// StartFile, it makes its own NotationHolder for that file (the file's
// notations moved aside) and commits it when the maker ends; a reading that
// is released without Commit destroys the holder, which puts the previous
// notations back. Main thread.
#pragma once

#include <memory>

#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeReceiver.h"

class MergeBackgroundReceiver : public MergeReceiver {
public:
    explicit MergeBackgroundReceiver(AdviceList& list);
    ~MergeBackgroundReceiver() override;

    // Releases a previous file, binds this one and makes its holder; the
    // holder's file errors pass on (nothing bound then).
    void StartFile(MessageFile& file) override;
    // The reading is over: the holder goes (committed or not).
    void ReleaseAll() override;
    // The holder's Commit, when there is one.
    void Commit() override;

protected:
    NotationHolder* Holder() override { return m_holder.get(); }

private:
    std::unique_ptr<NotationHolder> m_holder;
};
