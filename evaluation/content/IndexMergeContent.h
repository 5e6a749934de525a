// IndexMergeContent: the content index's side of a site merge
// (sites/gathering/SiteMergeContent.h) over the real index: a NotationHolder
// (owned) carries the notations of replaced and deleted content files, and
// content files are parsed into AdviceList::TheAdviceList through a
// MergeAdvisoryReceiver. Made by the content hooks for one merge; main
// thread only.
#pragma once

#include <memory>

#include "evaluation/notations/NotationHolder.h"
#include "sites/gathering/SiteMergeContent.h"

class AdviceList;

class IndexMergeContent : public SiteMergeContent {
public:
    explicit IndexMergeContent(AdviceList& list) : m_list(list) {}

    // A merge over AdviceList::TheAdviceList (SiteContentHooks::BeginMerge).
    static std::unique_ptr<SiteMergeContent> Begin();

    void PrepareToDelete(MessageFile& file) override { m_holder.PrepareToDelete(file); }
    void Add(MessageFile& file) override { m_holder.Add(file); }
    void Commit() override { m_holder.Commit(); }
    // AdviceList::ReadAdviceFile with a MergeAdvisoryReceiver over the holder.
    void ReadIntoIndex(MessageFile& file) override;
    // AdviceList::Problematic (file, false).
    void TakeOutOfIndex(MessageFile& file) override;
    // RealClose when the file is open.
    void CloseFile(MessageFile& file) override;
    void TransferRemaining(const FileLocation& removedList, RemovalCallback removed) override {
        m_holder.TransferRemaining(removedList, removed);
    }

private:
    AdviceList& m_list;
    NotationHolder m_holder;
};
