// UIActionStatus: the download and state figures of an action as a progress
// message shows them; each figure is optional, so a status without any is an
// empty element. A plain value inside a ProgressNotification.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/containers/NullOr.h"
#include "uilink/messages/XMLMessageBinding.h"

struct UIActionStatus {
    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "BytesDownloaded", self.m_bytesDownloaded);
        XMLSerialize(archive, "BytesToDownload", self.m_bytesToDownload);
        XMLSerialize(archive, "ActionStateString", self.m_actionStateString);
        XMLSerialize(archive, "MaxRetryCount", self.m_maxRetryCount);
    }

    NullOr<uint32_t> m_bytesDownloaded;        // of the action's downloads, so far
    NullOr<uint32_t> m_bytesToDownload;        // in all
    NullOr<std::string> m_actionStateString;   // local 8-bit text
    NullOr<uint32_t> m_maxRetryCount;          // the action's retry limit
};
