// ActionRequest: asks the user to take an action, with its texts, its
// deadline and what taking it means (cancel, restart, shutdown, forced run,
// save first). A plain value, copied freely; one thread at a time (its texts
// share buffers between copies).
#pragma once

#include <cstdint>

#include "foundation/containers/NullOr.h"
#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"
#include "uilink/messages/XMLMessageBinding.h"

class ActionRequest {
public:
    static constexpr const char* cXMLTag = "ActionRequest";

    // Id 0, empty texts, no deadline, preview or pre-action message, every flag false.
    ActionRequest() = default;
    ActionRequest(uint64_t id, const NullOr<TimeObject>& deadline, UStringRef<UTF8> title,
                  UStringRef<UTF8> shortDescription, bool cancellable, bool shutdown, bool restart,
                  const NullOr<SharedUString<UTF8>>& preview, bool forceRun, bool requestSave,
                  const NullOr<SharedUString<UTF8>>& preActionMessage);

    // The deadline as a moment; null without one.
    NullOr<Instant> Deadline() const;

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "PreActionMessage", self.m_preActionMessage);
        XMLSerialize(archive, "Deadline", self.m_deadline);
        XMLSerialize(archive, "ShortDescription", self.m_shortDescription);
        XMLSerialize(archive, "Preview", self.m_preview);
        XMLSerialize(archive, "ID", self.m_id);
        XMLSerialize(archive, "Title", self.m_title);
        XMLSerialize(archive, "Cancellable", self.m_cancellable);
        XMLSerialize(archive, "Restart", self.m_restart);
        XMLSerialize(archive, "Shutdown", self.m_shutdown);
        XMLSerialize(archive, "ForceRun", self.m_forceRun);
        XMLSerialize(archive, "RequestSave", self.m_requestSave);
    }

    NullOr<SharedUString<UTF8>> m_preActionMessage;  // shown before the action is taken
    NullOr<TimeObject> m_deadline;
    SharedUString<UTF8> m_shortDescription;
    NullOr<SharedUString<UTF8>> m_preview;
    uint64_t m_id = 0;  // the action id
    SharedUString<UTF8> m_title;
    bool m_cancellable = false;  // the user may cancel the action
    bool m_restart = false;      // the action requires a restart
    bool m_shutdown = false;     // the action requires a shutdown
    bool m_forceRun = false;     // the UI takes the action itself at the deadline
    bool m_requestSave = false;  // the user is told to save work first
};
