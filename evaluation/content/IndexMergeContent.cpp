#include "evaluation/content/IndexMergeContent.h"

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"

std::unique_ptr<SiteMergeContent> IndexMergeContent::Begin() {
    return std::make_unique<IndexMergeContent>(AdviceList::TheAdviceList());
}

void IndexMergeContent::ReadIntoIndex(MessageFile& file) {
    MergeAdvisoryReceiver receiver(m_holder, m_list, file);
    m_list.ReadAdviceFile(receiver);
}

void IndexMergeContent::TakeOutOfIndex(MessageFile& file) { m_list.Problematic(file, false); }

void IndexMergeContent::CloseFile(MessageFile& file) {
    if (file.IsOpen()) file.RealClose();
}
