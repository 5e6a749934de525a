// IOMan's agent-to-UI side: the main thread's records become protocol
// messages; a newly ready program gets "InitializationInfo" and the replay
// of what is kept; deadlines nobody can see are enforced. Manager thread.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "runtime/files/DirectoryStream.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/logs/Log.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/UDPCommandListener.h"
#include "uilink/UIActionData.h"
#include "uilink/UIActionProgressData.h"
#include "uilink/UIActionStartActionProgressData.h"
#include "uilink/UIFrame.h"
#include "uilink/UIListenConfigData.h"
#include "uilink/UIMainInterface.h"
#include "uilink/UIMessageData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIPageAvailableData.h"
#include "uilink/UIRemoveActionData.h"
#include "uilink/UIRemoveAllData.h"
#include "uilink/UIRemoveMessageData.h"
#include "uilink/UIRemoveOfferData.h"
#include "uilink/UISetRunAtTimeData.h"
#include "uilink/UIStartQuietModeData.h"
#include "uilink/WriteXMLToChannel.h"
#include "uilink/messages/ActionRequest.h"
#include "uilink/messages/InitializationInfo.h"
#include "uilink/messages/MessageRequest.h"
#include "uilink/messages/OfferNotification.h"
#include "uilink/messages/PageAvailable.h"
#include "uilink/messages/ProgressNotification.h"
#include "uilink/messages/QuietModeEnd.h"
#include "uilink/messages/QuietModeStart.h"
#include "uilink/messages/RemoveRequest.h"
#include "foundation/errors/CaughtException.h"
#include "runtime/logs/EMsg.h"

namespace {

// The three pages every program needs, whatever their names say.
constexpr const char* cRequiredPages[] = {"_noselection.html", "_currentDashboard.html", "_currentTechnician.html"};

bool IsRequiredPage(const std::string& name) {
    for (const char* page : cRequiredPages) {
        if (name == page) return true;
    }
    return false;
}

// Files named "_....html" are pages made for one program at a time (offer
// descriptions, loaded pages), not support files; names of 5 characters or
// fewer are never such pages.
bool IsSupportFileName(const std::string& name) {
    if (IsRequiredPage(name)) return true;
    if (name.size() <= 5) return true;
    return !(name.front() == '_' && name.ends_with(".html"));
}

std::set<FileLocation> SupportFiles(const FileLocation& cache) {
    std::set<FileLocation> files;
    DirectoryStream directory(cache.FullPathName());
    while (const dirent* entry = directory.Next()) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !IsSupportFileName(name)) continue;
        FileLocation file(cache, name.c_str());
        struct stat info {};
        if (::stat(file.FullPathName(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        files.insert(std::move(file));
    }
    return files;
}

// Writes the bytes as a new file of the miscellaneous type, any old file
// deleted first. Throws the file layer's errors.
void WriteCacheFile(const FileLocation& file, const std::string& bytes) {
    ForceNonexistence(file);
    FileWritingPath path(file, FileWritingPath::OpenNewFile{}, AdviceFileTypes::Miscellany());
    FileWriter writer(path, 0);
    writer << ConstData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    path.Close();
}

TimeObject LocalTime(Instant moment) { return TimeObject(moment, TimeZone::Local(moment)); }

bool HasDeadline(const TimeObject& deadline) { return !(deadline == TimeObject()); }

// The state text after its first ':' and one following space; empty
// without a ':'.
std::string StateAfterColon(const std::string& state) {
    const size_t colon = state.find(':');
    if (colon == std::string::npos) return {};
    size_t from = colon + 1;
    if (from < state.size() && state[from] == ' ') ++from;
    return state.substr(from);
}

ProgressNotification MakeProgress(const ActionProgressContent& progress) {
    ProgressID id;
    id.m_id = progress.id;
    id.m_tryCount = progress.tryCount;
    UIActionStatus status;
    if (!progress.stateText.empty()) status.m_actionStateString = StateAfterColon(progress.stateText);
    if (progress.bytesToDownload != 0) {
        status.m_bytesDownloaded = progress.bytesDownloaded;
        status.m_bytesToDownload = progress.bytesToDownload;
    }
    return ProgressNotification(id, progress.isOffer, status);
}

ActionRequest MakeActionRequest(const ActionRequestContent& request, const TimeObject& deadline, bool replay) {
    const uint32_t kind = replay && request.laterCommandType != 0 ? request.laterCommandType : request.commandType;
    const bool forceRun =
        replay || request.commandType == 0 ? request.deadlineBehaviour != 0 : request.forceRun;
    NullOr<SharedUString<UTF8>> preview;
    if (request.hasPreview) preview = LocalToUTF8(request.previewText);
    NullOr<SharedUString<UTF8>> preAction;
    if (!request.preActionMessage.empty()) preAction = LocalToUTF8(request.preActionMessage);
    return ActionRequest(request.id, NullOr<TimeObject>(deadline), LocalToUTF8(request.title).Ref(),
                         LocalToUTF8(request.shortDescription).Ref(), request.cancellable, kind == 32, kind == 31,
                         preview, forceRun, request.requestSave, preAction);
}

QuietModeStart MakeQuietModeStart(const UIStartQuietModeData& period) {
    QuietModeStart message;
    message.m_startTime = TimeObject(period.start, TimeZone());
    message.m_endTime = TimeObject(period.end, TimeZone());
    return message;
}

}  // namespace

FileLocation IOMan::OfferFile(uint64_t id) const {
    return FileLocation(m_settings.cacheDirectory, (std::to_string(id) + "_offer.html").c_str());
}

// ---- sending ---------------------------------------------------------------------

bool IOMan::SendToIOChannels(const AutoUString<UTF8>& text, const std::string* groups, bool includeRemote,
                             bool& sawFailedUI) {
    if (m_channels.empty()) return false;
    bool sent = false;
    for (IOChannel* channel : m_channels) {
        if (channel->GetState() != IOChannel::cInitialized ||
            !IsApplicableChannel(*channel, includeRemote, groups)) {
            continue;
        }
        if (channel->Killed() || channel->Disabled()) {
            sawFailedUI = true;
            continue;
        }
        UIMessage message(channel->ChannelId(), MakeUString(text.Ref()));
        channel->OutgoingQueue().WriteMessage(message);
        sent = true;
    }
    return sent;
}

bool IOMan::SendToIOChannel(uint32_t key, const AutoUString<UTF8>& text) {
    for (IOChannel* channel : m_channels) {
        if (channel->Killed() || channel->Disabled() || channel->GetState() != IOChannel::cInitialized ||
            channel->ChannelKey() != key) {
            continue;
        }
        UIMessage message(channel->ChannelId(), MakeUString(text.Ref()));
        channel->OutgoingQueue().WriteMessage(message);
        return true;
    }
    return false;
}

// ---- the kept items -----------------------------------------------------------------

UIActionData* IOMan::FindAction(uint64_t id) const {
    for (const auto& action : m_actions) {
        if (action->request.id == id) return action.get();
    }
    return nullptr;
}

UIOfferData* IOMan::FindOffer(uint64_t id) const {
    for (const auto& offer : m_offers) {
        if (offer->offer.id == id) return offer.get();
    }
    return nullptr;
}

UIActionProgressData* IOMan::FindProgress(uint64_t id) const {
    for (const auto& progress : m_progress) {
        if (progress->Progress().id == id) return progress.get();
    }
    return nullptr;
}

void IOMan::RemoveOffer(uint64_t id, bool destroy) {
    for (auto where = m_offers.begin(); where != m_offers.end(); ++where) {
        if ((*where)->offer.id != id) continue;
        try {
            ForceNonexistence(OfferFile(id));
        } catch (...) {
            // A page that cannot be removed is overwritten by the next offer
            // of the id; the offer goes all the same.
        }
        if (!destroy) (void)where->release();
        m_offers.erase(where);
        return;
    }
}

void IOMan::RemoveAction(uint64_t id, bool destroy) {
    for (auto where = m_actions.begin(); where != m_actions.end(); ++where) {
        if ((*where)->request.id != id) continue;
        if (!destroy) (void)where->release();
        m_actions.erase(where);
        return;
    }
}

void IOMan::RemoveProgress(uint64_t id, bool destroy) {
    for (auto where = m_progress.begin(); where != m_progress.end(); ++where) {
        if ((*where)->Progress().id != id) continue;
        if (!destroy) (void)where->release();
        m_progress.erase(where);
        return;
    }
}

// ---- deadlines ------------------------------------------------------------------------

TimeObject IOMan::FixDeadline(UIActionData& action, bool store) {
    if (HasDeadline(action.request.deadline)) return action.request.deadline;
    const TimeObject deadline = LocalTime(Now()) + int64_t{action.request.deadlineDelay};
    if (store) {
        action.request.deadline = deadline;
        Post(std::make_unique<UISetRunAtTimeData>(deadline, action.request.id));
    }
    return deadline;
}

void IOMan::LowerEarliestDeadline(const TimeObject& deadline) {
    const Instant moment(deadline);
    if (moment < m_earliestDeadline) m_earliestDeadline = moment;
}

bool IOMan::DeadlineIsOurs(const UIActionData& action) const {
    const ActionRequestContent& request = action.request;
    if (!request.enforceDeadline || request.deadlineBehaviour == 0) return false;
    const bool somebody = GetLocalLoginCount() > 0 || (request.includeRemoteUsers && GetRemoteLoginCount() > 0);
    if (!somebody) return false;
    bool applicable = false;
    for (const IOChannel* channel : m_channels) {
        if (channel->GetState() != IOChannel::cInitialized ||
            !IsApplicableChannel(*channel, request.includeRemoteUsers, &request.groupList)) {
            continue;
        }
        // A program that shows the request answers it itself at the deadline.
        if (!channel->Killed() && !channel->Disabled()) return false;
        applicable = true;
    }
    return applicable;
}

void IOMan::FindEarliestDeadline() {
    m_earliestDeadline = Instant::Latest();
    for (const auto& action : m_actions) {
        if (DeadlineIsOurs(*action) && HasDeadline(action->request.deadline)) {
            LowerEarliestDeadline(action->request.deadline);
        }
    }
}

void IOMan::EnforceDeadlines() {
    const Instant now = Now();
    if (now < m_earliestDeadline) return;
    m_earliestDeadline = Instant::Latest();
    const TimeObject localNow = LocalTime(now);
    for (auto where = m_actions.begin(); where != m_actions.end();) {
        UIActionData& action = **where;
        if (!DeadlineIsOurs(action) || !HasDeadline(action.request.deadline)) {
            ++where;
            continue;
        }
        if (!(localNow < action.request.deadline)) {
            MarkUnanswered(action);
            Post(std::move(*where));
            where = m_actions.erase(where);
        } else {
            LowerEarliestDeadline(action.request.deadline);
            ++where;
        }
    }
}

// ---- the main thread's records ------------------------------------------------------------

void IOMan::Process_UIMain_To_IOMan(UDPCommandListener* listener) {
    std::deque<std::unique_ptr<UIData>> records;
    m_fromMain.ReadMessages(records);
    for (std::unique_ptr<UIData>& record : records) {
        try {
            HandleRecord(record, listener);
        } catch (...) {
            // The record is dropped (unless its case returned it); the next
            // one follows, and the event messages say why.
            EMsg::DebugMessage("IOMan dropped a record from the main thread", CurrentExceptionName().Text());
        }
        record.reset();
    }
}

void IOMan::HandleRecord(std::unique_ptr<UIData>& record, UDPCommandListener* listener) {
    bool sawFailedUI = false;
    switch (record->Type()) {
    case UIDataType::Offer:
        HandleOffer(record);
        return;
    case UIDataType::Action:
        HandleAction(record);
        return;
    case UIDataType::ActionProgress:
        HandleProgress(record);
        return;
    case UIDataType::ActionStartActionProgress: {
        const ActionStartProgressContent& start =
            dynamic_cast<const UIActionStartActionProgressData&>(*record).StartProgress();
        ProgressNotification message = MakeProgress(start);
        message.m_issuer = LocalToUTF8(start.issuer);
        message.m_issuedTime = LocalTime(start.issued);
        message.m_lastChange = LocalTime(start.lastChange);
        message.m_name = LocalToUTF8(start.name);
        message.m_isTrivial = start.isTrivial;
        message.m_noUI = start.noUI;
        SendToIOChannels(ConvertToXML(message), nullptr, true, sawFailedUI);
        return;
    }
    case UIDataType::RemoveAll:
    case UIDataType::RemoveOffer:
    case UIDataType::RemoveAction:
    case UIDataType::RemoveMessage: {
        RemoveRequest message;
        switch (record->Type()) {
        case UIDataType::RemoveAll:
            message.m_id = dynamic_cast<const UIRemoveAllData&>(*record).id;
            message.m_kind = RemoveRequest::cAll;
            RemoveOffer(message.m_id, true);
            RemoveAction(message.m_id, true);
            RemoveProgress(message.m_id, true);
            break;
        case UIDataType::RemoveOffer:
            message.m_id = dynamic_cast<const UIRemoveOfferData&>(*record).id;
            message.m_kind = RemoveRequest::cOffer;
            RemoveOffer(message.m_id, true);
            break;
        case UIDataType::RemoveAction:
            message.m_id = dynamic_cast<const UIRemoveActionData&>(*record).id;
            message.m_kind = RemoveRequest::cAction;
            RemoveAction(message.m_id, true);
            break;
        default:
            message.m_id = dynamic_cast<const UIRemoveMessageData&>(*record).id;
            message.m_kind = RemoveRequest::cMessage;
            break;
        }
        SendToIOChannels(ConvertToXML(message), nullptr, true, sawFailedUI);
        return;
    }
    case UIDataType::Message: {
        const ActionMessageContent& content = dynamic_cast<const UIMessageData&>(*record).message;
        MessageRequest message;
        message.m_id = content.id;
        message.m_title = LocalToUTF8(content.title);
        message.m_message = LocalToUTF8(content.text);
        if (content.timeout != 0) message.m_timeout = TimeInterval::Seconds(content.timeout);
        message.m_isCompletionMessage = content.isCompletionMessage;
        SendToIOChannels(ConvertToXML(message), &content.groupList, content.includeRemoteUsers, sawFailedUI);
        return;
    }
    case UIDataType::PageAvailable:
        HandlePage(*record);
        return;
    case UIDataType::StartQuietMode: {
        std::unique_ptr<UIStartQuietModeData> period(&dynamic_cast<UIStartQuietModeData&>(*record));
        (void)record.release();
        SendToIOChannels(ConvertToXML(MakeQuietModeStart(*period)), nullptr, true, sawFailedUI);
        m_quietPeriod = std::move(period);
        return;
    }
    case UIDataType::EndQuietMode:
        SendToIOChannels(ConvertToXML(QuietModeEnd{}), nullptr, true, sawFailedUI);
        m_quietPeriod.reset();
        return;
    case UIDataType::ListenConfig: {
        if (!listener) return;
        const UIListenConfigData& config = dynamic_cast<const UIListenConfigData&>(*record);
        // A listener that could not open its socket stays closed until the
        // next configuration.
        if (config.listen) {
            (void)listener->ListenTo(config.port, config.parameters);
        } else {
            listener->Shutdown();
        }
        return;
    }
    default:
        return;
    }
}

void IOMan::HandleOffer(std::unique_ptr<UIData>& record) {
    UIOfferData& offer = dynamic_cast<UIOfferData&>(*record);
    WriteCacheFile(OfferFile(offer.offer.id), offer.offer.description);
    offer.offer.description.clear();
    try {
        OfferNotification message;
        message.m_id = offer.offer.id;
        message.m_title = LocalToUTF8(offer.offer.title);
        message.m_category = LocalToUTF8(offer.offer.category);
        bool sawFailedUI = false;
        SendToIOChannels(ConvertToXML(message), &offer.offer.groupList, offer.offer.includeRemoteUsers,
                         sawFailedUI);
        m_offers.emplace_back(&offer);
        (void)record.release();
    } catch (...) {
        EMsg::DebugMessage("IOMan could not offer", CurrentExceptionName().Text());
        offer.error = 1;
        Post(std::move(record));
    }
}

void IOMan::HandleAction(std::unique_ptr<UIData>& record) {
    UIActionData& action = dynamic_cast<UIActionData&>(*record);
    const ActionRequestContent& request = action.request;
    if (request.waitForUI) {
        for (const IOChannel* channel : m_channels) {
            if (channel->GetState() == IOChannel::cInitialized && !channel->Killed() && !channel->Disabled() &&
                IsApplicableChannel(*channel, request.includeRemoteUsers, &request.groupList)) {
                action.taken = true;
                Post(std::move(record));
                return;
            }
        }
        m_actions.emplace_back(&action);
        (void)record.release();
        return;
    }
    if (request.needsUser && NobodyOfInterest(action)) {
        MarkUnanswered(action);
        Post(std::move(record));
        return;
    }
    const TimeObject deadline = FixDeadline(action, false);
    LowerEarliestDeadline(deadline);
    try {
        bool sawFailedUI = false;
        const bool sent = SendToIOChannels(ConvertToXML(MakeActionRequest(request, deadline, false)),
                                           &request.groupList, request.includeRemoteUsers, sawFailedUI);
        if (!sent && request.needsUser && GetKilledOrDisabledChannelCount(false) == 0 &&
            (!request.includeRemoteUsers || GetKilledOrDisabledChannelCount(true) == 0)) {
            action.unattended = true;
            Post(std::move(record));
            return;
        }
        if (!HasDeadline(request.deadline) && (sent || sawFailedUI)) {
            action.request.deadline = deadline;
            Post(std::make_unique<UISetRunAtTimeData>(deadline, request.id));
        }
        m_actions.emplace_back(&action);
        (void)record.release();
    } catch (...) {
        EMsg::DebugMessage("IOMan could not show the action", CurrentExceptionName().Text());
        action.error = 2;
        Post(std::move(record));
    }
}

void IOMan::HandleProgress(std::unique_ptr<UIData>& record) {
    UIActionProgressData& fresh = dynamic_cast<UIActionProgressData&>(*record);
    UIActionProgressData* kept = FindProgress(fresh.Progress().id);
    if (kept) {
        kept->Update(fresh.Progress());
    } else {
        m_progress.emplace_back(&fresh);
        (void)record.release();
        kept = &fresh;
    }
    bool sawFailedUI = false;
    SendToIOChannels(ConvertToXML(MakeProgress(kept->Progress())), nullptr, true, sawFailedUI);
}

void IOMan::HandlePage(const UIData& record) {
    const UIPageAvailableData& page = dynamic_cast<const UIPageAvailableData&>(record);
    // The name comes from the page request: it must stay inside the cache.
    const FileLocation file = MakeSafeSubLocation(m_settings.cacheDirectory, page.fileName.c_str());
    WriteCacheFile(file, page.page);
    SendToIOChannel(page.channel, ConvertToXML(PageAvailable(file)));
}

// ---- a ready program -----------------------------------------------------------------

AutoUString<UTF8> IOMan::InitializationDocument(const IOChannel& channel) const {
    InitializationInfo message(SupportFiles(m_settings.cacheDirectory),
                               FileLocation(m_settings.sessionDirectory, std::to_string(channel.ChannelId()).c_str()),
                               m_settings.remindInterval, m_settings.remindTime, m_userHistoryMode,
                               HistoryAge(m_settings.userHistoryDays), m_techHistoryMode,
                               HistoryAge(m_settings.techHistoryDays), m_settings.balloonMode, m_settings.trayMode,
                               m_settings.hasMainDialog, m_settings.allowSnooze, m_settings.alwaysTopmost,
                               m_settings.displaySingleActionSummary, GetUseLocale());
    for (;;) {
        AutoUString<UTF8> document = ConvertToXML(message);
        if (document.Length() <= cMaxUIFrameLength) return document;
        // Too large for one frame: the program would never start. Leave out
        // the largest file that may go, and say so.
        std::vector<FileTransfer>& files = message.m_supportFiles;
        auto largest = files.end();
        for (auto file = files.begin(); file != files.end(); ++file) {
            if (IsRequiredPage(file->m_fileName)) continue;
            if (largest == files.end() || file->m_content.size() > largest->m_content.size()) largest = file;
        }
        if (largest == files.end()) return document;
        try {
            Log::MakeEntry(("User interface support file left out (too large): " + largest->m_fileName).c_str());
        } catch (...) {
            // The program starts all the same; the log only says why.
        }
        files.erase(largest);
    }
}

void IOMan::InitializeIOChannel(IOChannel& channel) {
    if (!channel.Killed() && !channel.Disabled()) {
        UIMessage info(channel.ChannelId(), InitializationDocument(channel));
        channel.OutgoingQueue().WriteMessage(info);
        for (const auto& offer : m_offers) {
            if (!IsApplicableChannel(channel, offer->offer.includeRemoteUsers, &offer->offer.groupList)) continue;
            OfferNotification message;
            message.m_id = offer->offer.id;
            message.m_title = LocalToUTF8(offer->offer.title);
            message.m_category = LocalToUTF8(offer->offer.category);
            WriteXMLToChannel(channel, message);
        }
        for (const auto& action : m_actions) {
            const ActionRequestContent& request = action->request;
            if (request.waitForUI || !IsApplicableChannel(channel, request.includeRemoteUsers, &request.groupList)) {
                continue;
            }
            const TimeObject deadline = FixDeadline(*action, true);
            LowerEarliestDeadline(deadline);
            WriteXMLToChannel(channel, MakeActionRequest(request, deadline, true));
        }
        for (const auto& progress : m_progress) WriteXMLToChannel(channel, MakeProgress(progress->Progress()));
        if (m_quietPeriod) WriteXMLToChannel(channel, MakeQuietModeStart(*m_quietPeriod));
    } else {
        for (const auto& action : m_actions) {
            const ActionRequestContent& request = action->request;
            if (request.waitForUI || !IsApplicableChannel(channel, request.includeRemoteUsers, &request.groupList)) {
                continue;
            }
            LowerEarliestDeadline(FixDeadline(*action, true));
        }
    }
    channel.SetInitialized();
}
