#include "evaluation/readers/MergeBackgroundReceiver.h"

#include "evaluation/content/MessageFile.h"

MergeBackgroundReceiver::MergeBackgroundReceiver(AdviceList& list) : MergeReceiver(list) {}

MergeBackgroundReceiver::~MergeBackgroundReceiver() = default;

void MergeBackgroundReceiver::StartFile(MessageFile& file) {
    ReleaseAll();
    MergeReceiver::StartFile(file);
    m_holder = std::make_unique<NotationHolder>(file);
}

void MergeBackgroundReceiver::ReleaseAll() {
    MergeReceiver::ReleaseAll();
    m_holder.reset();
}

void MergeBackgroundReceiver::Commit() {
    if (m_holder) m_holder->Commit();
}
