// IOMan's UI-to-agent side: every document a program sent, element by
// element: answers go back to the main thread as the very records that asked,
// reminder choices and error reports as records of their own, a ready
// program is marked for initialisation, offer descriptions go back to the
// asking program. Manager thread.
#include <deque>
#include <memory>
#include <string>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLTreeParser.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/InvalidUIMessage.h"
#include "uilink/UIActionData.h"
#include "uilink/UIErrorMessageData.h"
#include "uilink/UILoadRequestData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIRemindIntervalData.h"
#include "uilink/UIRemindTimeData.h"
#include "uilink/WriteXMLToChannel.h"
#include "uilink/messages/ActionTaken.h"
#include "uilink/messages/ClientUIErrorMessage.h"
#include "uilink/messages/DescriptionRequest.h"
#include "uilink/messages/LoadRequest.h"
#include "uilink/messages/OfferDescription.h"
#include "uilink/messages/ReadyForData.h"
#include "uilink/messages/RemindInterval.h"
#include "uilink/messages/RemindTime.h"

namespace {

template <typename M>
bool Named(const XMLElement& element) {
    return element.m_name.Ref() == EncodingCast<UStringRef<UTF8>>(XMLTag<M>());
}

template <typename M>
M Read(const XMLElement& element) {
    M message{};
    XMLSerialize(element, message);
    return message;
}

}  // namespace

void IOMan::Process_IThread_To_IOMan() {
    std::deque<UIMessage> messages;
    m_incoming.ReadMessages(messages);
    for (UIMessage& message : messages) Process_Input_Message(message);
}

void IOMan::Process_Input_Message(UIMessage& message) {
    try {
        const AutoUString<UTF8> text = std::move(message.text);
        message.length = 0;
        if (text.IsNull() || text.Length() == 0) throw InvalidUIMessage();
        const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(text.Ref());
        if (!root) throw InvalidUIMessage();
        IOChannel* channel = FindIOChannel(message.channelId);
        for (const XMLElement& element : root->m_children) HandleInputElement(element, channel);
    } catch (...) {
        // A document that cannot be read, or whose element failed, is
        // dropped from there on; the program is not told.
    }
}

void IOMan::HandleInputElement(const XMLElement& element, IOChannel* channel) {
    if (Named<ActionTaken>(element)) {
        const ActionTaken answer = Read<ActionTaken>(element);
        if (!channel) return;
        if (answer.m_isOffer) {
            UIOfferData* offer = FindOffer(answer.m_id);
            if (!offer || !IsGroupMember(*channel, offer->offer.groupList)) return;
            (answer.m_isCancel ? offer->cancelled : offer->accepted) = true;
            offer->userName = channel->UserName();
            RemoveOffer(answer.m_id, false);
            Post(std::unique_ptr<UIData>(offer));
        } else {
            UIActionData* action = FindAction(answer.m_id);
            if (!action || !IsGroupMember(*channel, action->request.groupList)) return;
            (answer.m_isCancel ? action->cancelled : action->taken) = true;
            action->userName = channel->UserName();
            RemoveAction(answer.m_id, false);
            Post(std::unique_ptr<UIData>(action));
        }
    } else if (Named<RemindTime>(element)) {
        const RemindTime choice = Read<RemindTime>(element);
        m_settings.remindTime = choice.m_time;
        Post(std::make_unique<UIRemindTimeData>(choice.m_time));
    } else if (Named<RemindInterval>(element)) {
        const RemindInterval choice = Read<RemindInterval>(element);
        m_settings.remindInterval = choice.m_interval;
        Post(std::make_unique<UIRemindIntervalData>(choice.m_interval));
    } else if (Named<ClientUIErrorMessage>(element)) {
        const ClientUIErrorMessage report = Read<ClientUIErrorMessage>(element);
        Post(std::make_unique<UIErrorMessageData>(report.m_errorCode, report.m_debugString));
    } else if (Named<DescriptionRequest>(element)) {
        const DescriptionRequest request = Read<DescriptionRequest>(element);
        const UIOfferData* offer = FindOffer(request.m_id);
        if (!offer || !channel || !IsGroupMember(*channel, offer->offer.groupList)) return;
        WriteXMLToChannel(*channel, OfferDescription(request.m_id, OfferFile(request.m_id)));
    } else if (Named<ReadyForData>(element)) {
        if (!channel) return;
        channel->SetState(IOChannel::cReady);
        // The program is brought up to date on the next cycle, which must
        // not wait for a timer.
        Wake();
    } else if (Named<LoadRequest>(element)) {
        const LoadRequest request = Read<LoadRequest>(element);
        if (channel) Post(std::make_unique<UILoadRequestData>(request.m_href, request.m_pageName, channel->ChannelKey()));
    }
}
