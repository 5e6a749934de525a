#include "uilink/ActionUIReplies.h"

#include <clocale>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "uilink/IOChannelStatus.h"
#include "uilink/UIActionData.h"
#include "uilink/UIConnect.h"
#include "uilink/UIErrorMessageData.h"
#include "uilink/UILoadRequestData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIRemindIntervalData.h"
#include "uilink/UIRemindTimeData.h"
#include "uilink/UISessionErrorData.h"
#include "uilink/UISetRunAtTimeData.h"
#include "uilink/UIUserLoginData.h"

namespace {

// The log line of a UI process's start (a login record) or end (a
// session-error record).
std::string UIProcessLine(const UIUserLoginData& record, bool sessionEnded) {
    const IOChannelStatus& status = record.status;
    const std::string user = "user '" + record.userName + "'";
    if (status.code == IOChannelStatus::cStarted) {
        return (sessionEnded ? "User interface session ended for " : "User interface process started for ") + user;
    }
    if (status.code == IOChannelStatus::cDisabled) return "User interface process disabled for " + user;

    std::string line = sessionEnded                ? "User interface process ended ("
                       : status.failedBeforeLaunch ? "User interface process unable to launch ("
                                                   : "User interface process failed after launch (";
    line += std::to_string(status.code) + "." + std::to_string(status.detail) + ") for " + user;
    // How the I/O manager goes on trying, so the reader knows when to look
    // again.
    if (status.GetFinalTry()) return line + ".  Final attempt failed.  Retry in 24 hours.";
    if (status.failedBeforeLaunch) return line + ".  Retrying every 30 seconds.";
    return line + ".  Retry in 5 minutes.";
}

void HandleUIError(const UIErrorMessageData& record) {
    const char* prefix = nullptr;
    if (record.errorCode == UIErrorMessageData::cFontError) prefix = "UI FontError -- ";
    if (record.errorCode == UIErrorMessageData::cTranscodeError) prefix = "TranscodeError -- ";
    if (!prefix) return;
    Log::MakeEntry((prefix + record.debugText).c_str());
    if (!GetUIUseLocale()) return;
    // The program could not cope with the locale's fonts or encoding; the
    // agent's own character handling goes back to plain bytes with it,
    // unless the setting keeps the locale.
    if (OptionsManager::The().GetActionLocaleEnable()) std::setlocale(LC_CTYPE, "C");
    SetUIUseLocale(false);
}

// Each record is of the class its type number names; dynamic_cast turns a
// record that is not into std::bad_cast, which drops it like any failure.
void HandleReply(const UIData& record) {
    ActionManager& manager = ActionManager::The();
    switch (record.Type()) {
    case UIDataType::Offer: {
        const UIOfferData& answer = dynamic_cast<const UIOfferData&>(record);
        manager.OfferAnswered(answer.offer, answer.cancelled, answer.accepted, answer.error);
        return;
    }
    case UIDataType::Action: {
        const UIActionData& answer = dynamic_cast<const UIActionData&>(record);
        manager.ActionRequestAnswered(answer.request, answer.cancelled, answer.taken, answer.unattended,
                                      answer.error);
        return;
    }
    case UIDataType::RemindTime:
        manager.RemindTimeChosen(dynamic_cast<const UIRemindTimeData&>(record).time);
        return;
    case UIDataType::RemindInterval:
        manager.RemindIntervalChosen(dynamic_cast<const UIRemindIntervalData&>(record).interval);
        return;
    case UIDataType::SetRunAtTime: {
        const UISetRunAtTimeData& runAt = dynamic_cast<const UISetRunAtTimeData&>(record);
        manager.RunAtTimeChosen(runAt.id, runAt.runAt);
        return;
    }
    case UIDataType::LoadRequest: {
        const UILoadRequestData& request = dynamic_cast<const UILoadRequestData&>(record);
        manager.LoadRequested(request.link, request.pageName, request.channel);
        return;
    }
    case UIDataType::UserLogout:
        manager.UserLoggedOut();
        return;
    case UIDataType::UserLogin:
        Log::MakeEntry(UIProcessLine(dynamic_cast<const UIUserLoginData&>(record), false).c_str());
        return;
    case UIDataType::SessionError:
        Log::MakeEntry(UIProcessLine(dynamic_cast<const UISessionErrorData&>(record), true).c_str());
        return;
    case UIDataType::ErrorMessage:
        HandleUIError(dynamic_cast<const UIErrorMessageData&>(record));
        return;
    default:
        EMsg::DebugMessage("Unexpected UI message");
        return;
    }
}

}  // namespace

void TakeActionUIReplies() {
    std::deque<std::unique_ptr<UIData>> records;
    ReadFromIOMan(records);
    for (std::unique_ptr<UIData>& record : records) {
        try {
            HandleReply(*record);
        } catch (const std::exception&) {
            // The answer is lost; the records behind it still count.
        }
        record.reset();
    }
}
