// The action manager's scan (ActionManager::DoWork) and the inspectors'
// action records (InspectorActionDataFiller through the manager's
// callbacks) over arbitrary notation blocks and index flags of a small
// action-site index: a group leader with three sub-actions and a plain
// leaf among them, two actions after the group, and a content site's
// action. Each item takes 16 input bytes (index flags, the block's flag
// word, code, counters, stop line, whether it is listed and its entry's
// marks); then control bytes choose the wanted action id, a high-priority
// pass, a requested restart, what TakeAction answers, extra entries at
// positions beyond the index and the number of steps. After every step the
// list must be ordered by (id, index) with each pair once, both cursors on
// a listed entry or at the end, the current item inside the index, and
// every action taken or removed from the UI an item that exists with that
// id; then every record the inspectors see must describe an existing item.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "actions/items/SubActions.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionScanner.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/RelevantListCheck.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

void Removed(unsigned long long, const Site&) {}

// The index, merged once; the records' original flags, put back after
// each input.
struct Scratch {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ziv-actionscan-fuzz-" + std::to_string(getpid()));
    Site actionSite{"S", "http://relay.example/s", true};
    Site contentSite{"C", "http://relay.example/c"};
    std::vector<std::unique_ptr<MessageFile>> files;
    std::map<uint32_t, MessageFlags> flags;

    Scratch() {
        std::filesystem::create_directories(root);
        StoragePath::SetStorageLocation(FileLocation(root.c_str()));
        Merge(contentSite, "C",
              "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" + Action(5) + "--TOP--\r\n");
        Merge(actionSite, "S",
              "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
              "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
              "X-Action-Component-Type: Group Header\r\n\r\n"
              "--G\r\n" + Action(2) +
              "--G\r\nContent-Type: text/plain\r\nX-Kestle-Id: 3\r\n\r\nnotes\r\n"
              "--G\r\n" + Action(4) + "--G\r\n" + Action(6) +
              "--G--\r\n"
              "--TOP\r\n" + Action(5) + "--TOP\r\n" + Action(7) +
              "--TOP--\r\n");
        const AdviceList& list = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < list.GetLength(); ++i) flags[i] = list[i].Flags();
    }
    void Merge(Site& site, const std::string& name, const std::string& content) {
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(name.c_str())))
                .FullPathName());
        const std::filesystem::path path = root / (name + ".zkm");
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(std::make_unique<MessageFile>(&site, FileLocation(path.c_str())));
        files.back()->SetFileMissing(false);
        AdviceList& list = AdviceList::TheAdviceList();
        NotationHolder holder(*files.back());
        {
            MergeAdvisoryReceiver receiver(holder, list, *files.back());
            if (!list.ReadAdviceFile(receiver)) std::abort();
        }
        holder.TransferRemaining(FileLocation((root / (name + "-removed")).c_str()), &Removed);
        holder.Commit();
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// An (index, id) that the scan handed out must be an item of the index.
void CheckItem(uint32_t index, uint64_t id) {
    const AdviceList& list = AdviceList::TheAdviceList();
    if (index >= list.GetLength() || list[index].Id() != id) std::abort();
}

// What TakeAction answers, chosen by the input.
uint8_t gTakeAnswers = 0;
uint32_t gTakes = 0;
bool Take(ActionRunner&, const ActionScanner::TakeRequest& request, bool& remove) {
    CheckItem(request.index, request.actionId);
    if (!request.constraint) std::abort();
    const uint8_t answer = static_cast<uint8_t>(gTakeAnswers >> (2 * (gTakes++ % 4)));
    remove = (answer & 1) != 0;
    return (answer & 2) != 0;
}
void Removal(ActionUIRemoval, uint64_t id) {
    const AdviceList& list = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < list.GetLength(); ++i)
        if (list[i].Id() == id) return;
    std::abort();
}

void CheckList() {
    CheckRelevantActionList();
    if (ActionManager::The().CurrentItemIndex() >= AdviceList::TheAdviceList().GetLength()) std::abort();
}

bool Flag(uint8_t value) { return value <= 1; }

void CheckRecord(const InspectorActionData& data, uint32_t index) {
    const AdviceList& list = AdviceList::TheAdviceList();
    for (uint8_t flag : {data.relevant, data.multiActionGroup, data.groupLeader, data.offer, data.requiresRestart,
                         data.mayRequireRestart, data.hasState, data.offerAccepted, data.pendingListed, data.running})
        if (!Flag(flag)) std::abort();
    if (data.id != list[index].Id()) std::abort();
    if (!data.groupLeader || data.subAction == 0xFFFFFFFFu) return;
    if (data.subAction >= CountSubActions(index)) std::abort();
    const uint32_t sub = FindSubActionAdviceListIndex(index, static_cast<uint16_t>(data.subAction));
    if (sub >= list.GetLength() || list[sub].Id() != data.describedId) std::abort();
}

void CheckRecords() {
    AdviceList& list = AdviceList::TheAdviceList();
    ActionManager& manager = ActionManager::The();
    for (uint32_t i = 0; i < list.GetLength(); ++i) {
        if (list[i].Id() == 0) continue;
        InspectorActionData data;
        std::memset(&data, 0xAA, sizeof data);
        uint32_t found = 0;
        if (manager.GetActionDataById(list[i].Id(), &data) &&
            InspectorActionDataFiller::FindActionItem(list[i].Id(), nullptr, found))
            CheckRecord(data, found);
    }
    list.SetCurrentItemIndex(manager.CurrentItemIndex());
    InspectorActionData data;
    std::memset(&data, 0xAA, sizeof data);
    if (manager.GetCurrentActionData(&data)) CheckRecord(data, list.CurrentItemIndex());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    Scratch& scratch = TheScratch();
    AdviceList& list = AdviceList::TheAdviceList();
    ActionManagerOverride manager;
    HookOverride<ActionUIHooks> ui;
    ui.Hooks().PostRemoval = &Removal;
    const ActionScanner::Taker savedTaker = ActionScanner::SetTaker(&Take);
    ActionManager& actions = ActionManager::The();
    FuzzBytes bytes(input, size);
    for (uint32_t i = 0; i < list.GetLength(); ++i) {
        MessageLocation& item = list.Record(i);
        item.PatchFlags(static_cast<MessageFlags>(bytes.Take(4)));
        {
            NotationReference notation(item);
            NotationActionState& block = notation.SetMutable()->ActionState();
            block.flagWord = static_cast<uint16_t>(bytes.Take(2));
            block.stateCode = static_cast<uint8_t>(bytes.Take(1));
            block.uiErrorCode = static_cast<uint8_t>(bytes.Take(1));
            block.runCount = static_cast<uint16_t>(bytes.Take(2));
            block.currentLine = static_cast<uint16_t>(bytes.Take(2));
            block.stopLine = static_cast<uint16_t>(bytes.Take(2));
        }
        const uint8_t entry = static_cast<uint8_t>(bytes.Take(1));
        const uint8_t marks = static_cast<uint8_t>(bytes.Take(1));
        if (entry & 1) {
            actions.AddRelevantAction(item, i, false);
            RelevantActionItem& listed = actions.FindRelevantActionInSet(i, item.Id());
            listed.m_awaitingReply = (marks & 1) != 0;
            listed.m_runNow = (marks & 2) != 0;
            if (marks & 4)
                listed.m_constraint.Fill(static_cast<uint32_t>(marks >> 3) + 200, item.Id());
        }
    }
    const uint8_t control = static_cast<uint8_t>(bytes.Take(1));
    const uint64_t wanted = (control & 1) ? bytes.Take(1) % 9 : 0;
    if (control & 2) actions.SetScanForHighPriorityActions();
    if (control & 4) actions.Restart().Accept(bytes.Take(1) % 9, (control & 8) ? 31 : 32, false);
    gTakeAnswers = static_cast<uint8_t>(bytes.Take(1));
    gTakes = 0;
    // Entries whose records went: positions past the index's end.
    for (uint8_t extra = static_cast<uint8_t>(bytes.Take(1) % 4); extra > 0; --extra) {
        MessageLocation& item = list.Record(static_cast<uint32_t>(bytes.Take(1) % list.GetLength()));
        actions.AddRelevantAction(item, list.GetLength() + static_cast<uint32_t>(bytes.Take(1)), false);
    }
    RelevantActionList& relevant = actions.GetRelevantActionList();
    relevant.ScanCursor() = relevant.begin();
    const uint32_t steps = 1 + static_cast<uint32_t>(bytes.Take(1) % 8);
    for (uint32_t step = 0; step < steps && !actions.Restart().Pending() && !actions.IsActiveAction(); ++step) {
        TimeInterval budget((control & 0x10) ? 0 : 1000000);
        if (control & 0x20) {
            actions.PrepareForReport();
        } else {
            actions.DoWork(step == 0 ? wanted : 0, budget);
        }
        CheckList();
    }
    CheckRecords();

    ActionScanner::SetTaker(savedTaker);
    for (const auto& [i, flags] : scratch.flags) list.Record(i).PatchFlags(flags);
    InspectorActionDataFiller::ForgetLookups();
    return 0;
}
