#include "evaluation/readers/MergeAdvisoryReceiver.h"

#include "evaluation/notations/NotationHolder.h"

MergeAdvisoryReceiver::MergeAdvisoryReceiver(NotationHolder& holder, AdviceList& list, MessageFile& file)
    : MergeReceiver(list, file), m_holder(holder) {}

void MergeAdvisoryReceiver::Commit() { m_holder.Commit(); }
