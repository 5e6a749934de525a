#include "uilink/messages/ActionRequest.h"

ActionRequest::ActionRequest(uint64_t id, const NullOr<TimeObject>& deadline, UStringRef<UTF8> title,
                             UStringRef<UTF8> shortDescription, bool cancellable, bool shutdown, bool restart,
                             const NullOr<SharedUString<UTF8>>& preview, bool forceRun, bool requestSave,
                             const NullOr<SharedUString<UTF8>>& preActionMessage)
    : m_preActionMessage(preActionMessage),
      m_deadline(deadline),
      m_shortDescription(MakeUString(shortDescription)),
      m_preview(preview),
      m_id(id),
      m_title(MakeUString(title)),
      m_cancellable(cancellable),
      m_restart(restart),
      m_shutdown(shutdown),
      m_forceRun(forceRun),
      m_requestSave(requestSave) {}

NullOr<Instant> ActionRequest::Deadline() const {
    if (m_deadline.IsNull()) return NullOr<Instant>();
    return NullOr<Instant>(Instant(m_deadline.Value()));
}
