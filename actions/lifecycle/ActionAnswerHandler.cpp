#include "actions/lifecycle/ActionAnswerHandler.h"

// SKELETON: replaced by the scan work.
void ActionAnswerHandler::OfferAnswered(const ActionOfferContent&, bool, bool, uint32_t) { (void)m_manager; }
void ActionAnswerHandler::ActionRequestAnswered(const ActionRequestContent&, bool, bool, bool, uint32_t) {}
void ActionAnswerHandler::RemindTimeChosen(const TimeObject&) {}
void ActionAnswerHandler::RemindIntervalChosen(TimeInterval) {}
void ActionAnswerHandler::RunAtTimeChosen(uint64_t, const TimeObject&) {}
