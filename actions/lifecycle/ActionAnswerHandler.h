// ActionAnswerHandler: what the action manager does with the user's answers
// and the UI link's session events (ActionManager::OfferAnswered and the
// others). SKELETON: the scan work replaces this file.
#pragma once

#include <cstdint>
#include <string>

#include "actions/lifecycle/ActionUIContent.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"

class ActionManager;

class ActionAnswerHandler {
public:
    explicit ActionAnswerHandler(ActionManager& manager) : m_manager(manager) {}

    void OfferAnswered(const ActionOfferContent& offer, bool cancelled, bool accepted, uint32_t error);
    void ActionRequestAnswered(const ActionRequestContent& request, bool cancelled, bool taken, bool unattended,
                               uint32_t error);
    void RemindTimeChosen(const TimeObject& time);
    void RemindIntervalChosen(TimeInterval interval);
    void RunAtTimeChosen(uint64_t actionId, const TimeObject& runAt);

private:
    ActionManager& m_manager;
};
