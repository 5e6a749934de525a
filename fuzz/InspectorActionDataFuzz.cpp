// The inspectors' action records (InspectorActionDataFiller through the
// action manager's callbacks) over arbitrary notation blocks, dates and
// index flags of a small action-site index: a group leader with three
// sub-actions and a plain leaf among them, and an action after the group.
// Each item takes 58 input bytes (index flags, the block's fields, three
// dates), then one byte chooses the evaluation's current item, whether
// offers can be displayed and which item runs. Every record must describe
// an item that exists (the sub-action number below the group's count, the
// described id that sub-action's), flags must be 0 or 1, and the bytes
// nobody writes must keep the fill byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "actions/items/SubActions.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "fuzz/FuzzBytes.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

// Every record is filled with this byte before a call, so a byte the filler leaves alone can be
// told from one it sets to 0 or 1.
constexpr uint8_t cFill = 0xAA;

// Ends with its own "--R--" line, so the text can be placed inside a group or at the top level and
// the enclosing boundary still starts a new line.
std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

void Removed(unsigned long long, const Site&) {}

// The index, merged once; the records' original flags, put back after
// each input.
struct Scratch {
    // The process id in the name keeps fuzzers running in parallel out of each other's files.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("ziv-actiondata-fuzz-" + std::to_string(getpid()));
    // The message file and the running action are given this object's address, so it is declared
    // before the file and destroyed after it.
    Site site{"S", "http://relay.example/s", true};
    std::unique_ptr<MessageFile> file;
    // From item id to position in the advice list. The map walks ids in ascending order, which
    // fixes which input bytes reach which item.
    std::map<uint64_t, uint32_t> at;
    // Keyed by list position, not id, so records with id 0 are covered too.
    std::map<uint32_t, MessageFlags> flags;

    Scratch() {
        std::filesystem::create_directories(root);
        StoragePath::SetStorageLocation(FileLocation(root.c_str()));
        // A running action records its id among the global options.
        const std::filesystem::path config = root / "client.cfg";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the file is parsed. The variable naming it must also be set before that parse.
        std::ofstream(config) << "\n";
        setenv("ZIVClientConfigPath", config.c_str(), 1);
        ReparseConfigFile();
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        // The leader, id 1, opens boundary G and holds 2, 3 (the plain leaf), 4 and 6. "--G--"
        // closes the group before action 5, so 5 stands outside it although its id lies between
        // those of two members.
        const std::string content =
            "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
            "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
            "X-Action-Component-Type: Group Header\r\n\r\n"
            "--G\r\n" + Action(2) +
            "--G\r\nContent-Type: text/plain\r\nX-Kestle-Id: 3\r\n\r\nnotes\r\n"
            "--G\r\n" + Action(4) + "--G\r\n" + Action(6) +
            "--G--\r\n"
            "--TOP\r\n" + Action(5) +
            "--TOP--\r\n";
        const std::filesystem::path path = root / "g.zkm";
        std::ofstream(path, std::ios::binary) << content;
        file = std::make_unique<MessageFile>(&site, FileLocation(path.c_str()));
        file->SetFileMissing(false);
        AdviceList& list = AdviceList::TheAdviceList();
        NotationHolder holder(*file);
        {
            // The inner block destroys the receiver before the holder transfers what remains and
            // commits.
            MergeAdvisoryReceiver receiver(holder, list, *file);
            if (!list.ReadAdviceFile(receiver)) std::abort();
        }
        holder.TransferRemaining(FileLocation((root / "removed").c_str()), &Removed);
        holder.Commit();
        for (uint32_t i = 0; i < list.GetLength(); ++i) {
            flags[i] = list[i].Flags();
            if (list[i].Id() != 0) at[list[i].Id()] = i;
        }
        // Ids 1 to 6 must all have been indexed. A change to the text above that loses one stops
        // the run here instead of quietly narrowing the test.
        if (at.size() != 6) std::abort();
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// A flag that was never written fails as well, since the fill byte is 170.
bool Flag(uint8_t value) { return value <= 1; }

// running: the record of the running action, whose origin the manager sets
// for a leader too.
void Check(const InspectorActionData& data, uint32_t index, bool running = false) {
    const AdviceList& list = AdviceList::TheAdviceList();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
    // Offsets into the record's layout, to be kept in step with the structure. Byte 112 is not
    // listed because its rule depends on the kind of item: it is tested below for items that lead
    // no group.
    for (size_t reserved : {1, 2, 3, 4, 5, 6, 7, 41, 58, 59, 60, 61, 62, 63, 81, 82, 83, 84, 85, 86, 87, 101, 102, 103,
                            113, 114, 115, 116, 117, 118, 119})
        if (bytes[reserved] != cFill) std::abort();
    for (uint8_t flag : {data.relevant, data.multiActionGroup, data.groupLeader, data.offer, data.requiresRestart,
                         data.mayRequireRestart, data.hasState, data.offerAccepted, data.pendingListed, data.running})
        if (!Flag(flag)) std::abort();
    if (data.id != list[index].Id()) std::abort();
    if (!data.groupLeader) {
        if (bytes[112] != cFill || data.describedId != 0 || data.subAction != 0xFFFFFFFFu) std::abort();
        return;
    }
    if (!Flag(data.failed) || (!running && data.originItemId != 0)) std::abort();
    // All ones means no sub-action is described, so the leader must describe itself.
    if (data.subAction == 0xFFFFFFFFu) {
        if (data.describedId != data.id) std::abort();
        return;
    }
    // This bound must come before the cast to 16 bits: 65536 would narrow to 0 and pass for the
    // first sub-action.
    if (data.subAction >= CountSubActions(index)) std::abort();
    const uint32_t sub = FindSubActionAdviceListIndex(index, static_cast<uint16_t>(data.subAction));
    if (sub >= list.GetLength() || list[sub].Id() != data.describedId) std::abort();
}

InspectorActionData Filled() {
    InspectorActionData data;
    std::memset(&data, cFill, sizeof data);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    Scratch& scratch = TheScratch();
    AdviceList& list = AdviceList::TheAdviceList();
    ActionManagerOverride manager;
    FuzzBytes bytes(input, size);
    // Each item takes 4 bytes of flags, 28 of block fields and 8, 8 and 2 of dates: 50 in all, so
    // the control byte follows at offset 300. A shorter input reads as zeros from its end on.
    for (const auto& [id, i] : scratch.at) {
        MessageLocation& item = list.Record(i);
        item.PatchFlags(static_cast<MessageFlags>(bytes.Take(4)));
        NotationReference notation(item);
        Notation* stored = notation.SetMutable();
        NotationActionState& block = stored->ActionState();
        block.flagWord = static_cast<uint16_t>(bytes.Take(2));
        block.stateCode = static_cast<uint8_t>(bytes.Take(1));
        block.uiErrorCode = static_cast<uint8_t>(bytes.Take(1));
        block.tryCount = static_cast<uint16_t>(bytes.Take(2));
        block.runCount = static_cast<uint16_t>(bytes.Take(2));
        block.currentLine = static_cast<uint16_t>(bytes.Take(2));
        block.tryStart = Instant(static_cast<int64_t>(bytes.Take(8)));
        block.stopLine = static_cast<uint16_t>(bytes.Take(2));
        block.lastStateChange = Instant(static_cast<int64_t>(bytes.Take(8)));
        stored->SetDateTrue(Instant(static_cast<int64_t>(bytes.Take(8))));
        stored->SetDateFalse(Instant(static_cast<int64_t>(bytes.Take(8))));
        stored->SetDateChanged(Instant(static_cast<int64_t>(bytes.Take(2))));
        // Odd ids only, so the leader, the plain leaf and the action outside the group are pending
        // while the scripted sub-actions are not.
        if (id % 2) ActionManager::The().AddToDownloadPendingList(id, ActionManager::cPendingDelay);
    }
    const uint8_t control = static_cast<uint8_t>(bytes.Take(1));
    const uint32_t count = list.GetLength();
    // The modulus lets the index pass the end of the list, so a current item that does not exist
    // is tried too: with 6 records, low bits 14 give 14 % 8 = 6.
    list.SetCurrentItemIndex((control & 0x0F) % (count + 2));
    ActionManager::The().SetCanDisplayOffers((control & 0x10) != 0);
    // The top two bits pick one of the first four records, and bit 0x20 decides whether it runs at
    // all. Control 0xB5, for example, makes index 5 current, allows offers and runs index 2.
    const uint32_t activeIndex = (control >> 6) % count;
    if (control & 0x20)
        manager.SetActiveAction(std::make_unique<ActiveAction>(
            (control >> 6) + 1, activeIndex, ConstData(), ActiveAction::ActionScriptType(), &scratch.site, 9, nullptr,
            DownloadConfiguration(), ActionShellParser::NoCommand, false, 0, false, DownloadList()));

    for (const auto& [id, i] : scratch.at) {
        // Refilled for each call, so that bytes from an earlier record cannot hide one that was
        // left unwritten. A refusal is accepted and leaves nothing to check.
        InspectorActionData data = Filled();
        if (ActionManager::The().GetActionDataById(id, &data)) Check(data, i);
    }
    InspectorActionData data = Filled();
    if (ActionManager::The().GetCurrentActionData(&data)) Check(data, list.CurrentItemIndex());
    data = Filled();
    uint32_t active = 0;
    // The index comes from the manager, not from activeIndex, so the record is checked against the
    // item the manager itself reports.
    if (ActionManager::The().GetActiveActionData(&data) && ActionManager::The().GetActionOfInterestIndex(active))
        Check(data, active, true);

    // The list outlives this input, so changed flags would leak into the next and make a failure
    // hard to reproduce. Block fields and dates need no restoring, as the loop above overwrites
    // them for all six items.
    for (const auto& [i, flags] : scratch.flags) list.Record(i).PatchFlags(flags);
    InspectorActionDataFiller::ForgetLookups();
    return 0;
}
