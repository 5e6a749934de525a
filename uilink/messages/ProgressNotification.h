// ProgressNotification: how far an action (or an accepted offer) has come:
// its run, its download and state figures and, in the long form, who issued
// it and when. A plain value; one thread at a time.
#pragma once

#include "foundation/containers/NullOr.h"
#include "foundation/text/SharedUString.h"
#include "foundation/time/TimeObject.h"
#include "uilink/messages/ProgressID.h"
#include "uilink/messages/UIActionStatus.h"
#include "uilink/messages/XMLMessageBinding.h"

class ProgressNotification {
public:
    static constexpr const char* cXMLTag = "ProgressNotification";

    ProgressNotification() = default;
    ProgressNotification(const ProgressID& id, bool isOffer, const UIActionStatus& status)
        : m_id(id), m_isOffer(isOffer), m_status(status) {}
    ProgressNotification(const ProgressID& id, bool isOffer, const UIActionStatus& status,
                         const NullOr<SharedUString<UTF8>>& issuer, const NullOr<TimeObject>& issuedTime,
                         const NullOr<TimeObject>& lastChange, const NullOr<SharedUString<UTF8>>& name,
                         const NullOr<bool>& isTrivial, const NullOr<bool>& noUI)
        : m_id(id),
          m_isOffer(isOffer),
          m_status(status),
          m_issuer(issuer),
          m_issuedTime(issuedTime),
          m_lastChange(lastChange),
          m_name(name),
          m_isTrivial(isTrivial),
          m_noUI(noUI) {}

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "ID", self.m_id);
        XMLSerialize(archive, "IsOffer", self.m_isOffer);
        XMLSerialize(archive, "Status", self.m_status);
        XMLSerialize(archive, "Issuer", self.m_issuer);
        XMLSerialize(archive, "IssuedTime", self.m_issuedTime);
        XMLSerialize(archive, "LastChange", self.m_lastChange);
        XMLSerialize(archive, "Name", self.m_name);
        XMLSerialize(archive, "IsTrivial", self.m_isTrivial);
        XMLSerialize(archive, "NoUI", self.m_noUI);
    }

    ProgressID m_id;
    bool m_isOffer = false;  // the action is an offer
    UIActionStatus m_status;
    NullOr<SharedUString<UTF8>> m_issuer;
    NullOr<TimeObject> m_issuedTime;
    NullOr<TimeObject> m_lastChange;
    NullOr<SharedUString<UTF8>> m_name;
    NullOr<bool> m_isTrivial;
    NullOr<bool> m_noUI;
};
