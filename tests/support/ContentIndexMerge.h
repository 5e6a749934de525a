// Merges one content file into the process-wide content index the way
// gathering does: its notations held, its items read into the index by the
// merge receiver, the notations of items no longer in the file transferred
// (the removed-item list written at removedList, removed told of each one)
// and the result committed. For tests; main thread.
#pragma once

#include <string>

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "foundation/strings/FileLocation.h"

namespace testsupport {

inline void IgnoreRemovedItem(unsigned long long, const Site&) {}

// False, with nothing committed, when the index does not take the file.
[[nodiscard]] inline bool MergeIntoContentIndex(MessageFile& file, const std::string& removedList,
                                                void (*removed)(unsigned long long, const Site&) = &IgnoreRemovedItem) {
    AdviceList& index = AdviceList::TheAdviceList();
    NotationHolder holder(file);
    {
        MergeAdvisoryReceiver receiver(holder, index, file);
        if (!index.ReadAdviceFile(receiver)) return false;
    }
    holder.TransferRemaining(FileLocation(removedList.c_str()), removed);
    holder.Commit();
    return true;
}

}  // namespace testsupport
