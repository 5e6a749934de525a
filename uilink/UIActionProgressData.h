// UIActionProgressData (record type 6): the progress of an action's try,
// posted by the action manager and by reporting for the I/O manager, which
// only reads it. UIActionStartActionProgressData (type 7) derives from it.
// Owned by one party at a time (UIData).
#pragma once

#include <memory>
#include <utility>

#include "actions/lifecycle/ActionUIContent.h"
#include "uilink/UIData.h"

class UIActionProgressData : public UIData {
public:
    explicit UIActionProgressData(const ActionProgressContent& progress)
        : UIActionProgressData(UIDataType::ActionProgress, std::make_shared<const ActionProgressContent>(progress)) {}

    // The values as posted; for a start record the progress part of them.
    const ActionProgressContent& Progress() const { return *m_progress; }
    // A later record of the same progress: its state text, byte counts and
    // offer flag replace the kept ones (the id stays).
    void Update(const ActionProgressContent& later) {
        auto updated = std::make_shared<ActionProgressContent>(*m_progress);
        updated->stateText = later.stateText;
        updated->bytesDownloaded = later.bytesDownloaded;
        updated->bytesToDownload = later.bytesToDownload;
        updated->isOffer = later.isOffer;
        m_progress = std::move(updated);
    }

protected:
    // The start record keeps its whole content here, so that each value is
    // held once; the shared owner deletes it as the type it was made.
    UIActionProgressData(uint32_t type, std::shared_ptr<const ActionProgressContent> progress)
        : UIData(type), m_progress(std::move(progress)) {}

private:
    std::shared_ptr<const ActionProgressContent> m_progress;
};
