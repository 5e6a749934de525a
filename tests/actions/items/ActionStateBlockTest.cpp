// The action-state block of a notation: its stored layout (record bytes
// 48-103, big-endian field by field, checked both ways against Python's
// struct, action_state_block.py), the three operations on it and the code
// the inspectors see.
#include "actions/items/ActionStateBlock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actions/items/ActionStateFlags.h"
#include "sites/Notation.h"
#include "support/HexText.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;
const Instant cNow(1700000000 * cSecond + 250000);

// Every field distinct, every byte of a field distinct, high bits set, so a
// swapped field, a swapped byte or a cut sign shows.
NotationActionState DistinctBlock() {
    NotationActionState block;
    block.flagWord = 0xA1B2;
    block.stateCode = 0xC3;
    block.uiErrorCode = 0xD4;
    block.tryCount = 0x0102;
    block.runCount = 0x0304;
    block.currentLine = 0x0506;
    block.tryStart = Instant(0x1112131415161718);
    block.stopLine = 0x0708;
    block.lastStateChange = Instant(-0x2122232425262728);
    block.distributionStart = Instant(0x3132333435363738);
    block.runAt = Instant(0x4142434445464748);
    return block;
}

// The eleven fields in decimal, in the oracle's order.
std::string FieldsText(const NotationActionState& b) {
    std::ostringstream text;
    text << b.flagWord << " " << int{b.stateCode} << " " << int{b.uiErrorCode} << " " << b.tryCount << " "
         << b.runCount << " " << b.currentLine << " " << b.tryStart.Microseconds() << " " << b.stopLine << " "
         << b.lastStateChange.Microseconds() << " " << b.distributionStart.Microseconds() << " "
         << b.runAt.Microseconds();
    return text.str();
}

std::string Oracle(const char* mode, const std::string& input) {
    const testsupport::ProcessResult result =
        testsupport::RunPython("actions/items/action_state_block.py", {mode}, input);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

std::string Packed(const Notation& notation) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

std::vector<NotationActionState> LayoutBlocks() {
    NotationActionState fresh;  // a new notation's block
    NotationActionState ones;
    ones.flagWord = 0xFFFF;
    ones.stateCode = ones.uiErrorCode = 0xFF;
    ones.tryCount = ones.runCount = ones.currentLine = ones.stopLine = 0xFFFF;
    ones.tryStart = ones.lastStateChange = ones.distributionStart = ones.runAt = Instant(-1);
    return {fresh, DistinctBlock(), ones};
}

TEST(ActionStateBlockLayout, PackedBlockIsWhatStructPacksAndDecodesFieldByField) {
    std::string fields;
    std::string records;
    for (const NotationActionState& block : LayoutBlocks()) {
        Notation notation(0x0102030405060708ull, {0x12345678, 100, 200, 5});
        notation.ActionState() = block;
        fields += FieldsText(block) + "\n";
        records += testsupport::Hex(Packed(notation)) + "\n";
    }
    std::string decodedExpected;
    std::istringstream fieldLines(fields);
    for (std::string line; std::getline(fieldLines, line);) decodedExpected += line + " 1\n";
    // Python reads every field back, and both gaps are zero.
    EXPECT_EQ(Oracle("decode", records), decodedExpected);

    // Byte for byte the block struct packs from the same values.
    std::istringstream ours(records);
    std::istringstream golden(Oracle("encode", fields));
    for (std::string mine, theirs; std::getline(ours, mine) && std::getline(golden, theirs);) {
        SCOPED_TRACE(theirs);
        ASSERT_EQ(mine.size(), 208u);
        EXPECT_EQ(mine.substr(96), theirs.substr(96));
    }
}

TEST(ActionStateBlockLayout, BytesStructPacksUnpackToTheSameFields) {
    std::string fields;
    for (const NotationActionState& block : LayoutBlocks()) fields += FieldsText(block) + "\n";
    std::istringstream records(Oracle("encode", fields));
    size_t i = 0;
    for (std::string line; std::getline(records, line); ++i) {
        SCOPED_TRACE(line);
        ASSERT_LT(i, LayoutBlocks().size());
        const std::string bytes = testsupport::Unhex(line);
        ASSERT_EQ(bytes.size(), cNotationBufferSize);
        NotationBuffer buffer{};
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        Notation notation;
        notation.Unpack(buffer);
        EXPECT_EQ(notation.ActionState(), LayoutBlocks()[i]);
        // Transfer takes the block the same way.
        Notation other(9, {0, 0, 1, 0});
        other.Transfer(buffer);
        EXPECT_EQ(other.ActionState(), LayoutBlocks()[i]);
    }
    EXPECT_EQ(i, LayoutBlocks().size());
}

// ---- the operations ------------------------------------------------------------

using Flags = uint16_t;
constexpr Flags cSet = ActionStateFlags::cStateSet;
constexpr Flags cHandled = ActionStateFlags::cHandled;
// Bits no operation touches besides the one it names.
constexpr Flags cOtherBits = ActionStateFlags::cRequiresRestart | ActionStateFlags::cKindAction |
                             ActionStateFlags::cOfferAccepted | ActionStateFlags::cRestartPending;

NotationActionState Block(Flags flags, uint8_t code, uint16_t tries = 0x0102, uint16_t runs = 0x0304) {
    NotationActionState block = DistinctBlock();
    block.flagWord = flags;
    block.stateCode = code;
    block.tryCount = tries;
    block.runCount = runs;
    return block;
}

// What set-state and clear-state do to every block: stop line 0, last
// state change now, no distribution window.
NotationActionState StateChanged(NotationActionState block, Flags flags, uint8_t code) {
    block.flagWord = flags;
    block.stateCode = code;
    block.stopLine = 0;
    block.lastStateChange = cNow;
    block.distributionStart = Instant();
    return block;
}

NotationActionState RunStarted(NotationActionState block, uint16_t tries, uint16_t runs) {
    block.flagWord = static_cast<Flags>((block.flagWord & ~cSet) | cHandled);
    block.stateCode = 0;
    block.tryCount = tries;
    block.runCount = runs;
    block.stopLine = 0xFFFF;
    block.currentLine = 0;
    block.tryStart = cNow;
    return block;
}

enum class Operation { Set, Clear, StartRun };

struct OperationCase {
    const char* what;
    Operation operation;
    ActionStateCode code;  // for Set
    NotationActionState before;
    NotationActionState after;
};

TEST(ActionStateBlockOperations, EachChangesExactlyItsFields) {
    const uint8_t kept[] = {213, 215, 226, 228};
    std::vector<OperationCase> cases = {
        {"set on a new block", Operation::Set, ActionStateCode::DownloadJobFailed, NotationActionState(),
         StateChanged(NotationActionState(), cSet, 213)},
        {"set over a clear flag", Operation::Set, ActionStateCode::AwaitingUser, Block(cOtherBits, 9),
         StateChanged(Block(cOtherBits, 9), cOtherBits | cSet, 217)},
        {"set over another code", Operation::Set, ActionStateCode::NoState, Block(cOtherBits | cSet, 220),
         StateChanged(Block(cOtherBits | cSet, 220), cOtherBits | cSet, 0)},
        {"clear a waiting code", Operation::Clear, {}, Block(cOtherBits | cSet, 220),
         StateChanged(Block(cOtherBits | cSet, 220), cOtherBits, 0)},
        {"clear a neighbour of a kept code", Operation::Clear, {}, Block(cSet, 214),
         StateChanged(Block(cSet, 214), 0, 0)},
        {"clear code 0", Operation::Clear, {}, Block(cSet, 0), StateChanged(Block(cSet, 0), 0, 0)},
        {"clear with the flag clear keeps the byte", Operation::Clear, {}, Block(cOtherBits, 5),
         StateChanged(Block(cOtherBits, 5), cOtherBits, 5)},
        {"first run counts a try", Operation::StartRun, {}, Block(cOtherBits | cSet, 3, 4, 0),
         RunStarted(Block(cOtherBits | cSet, 3, 4, 0), 5, 1)},
        {"a rerun counts no try", Operation::StartRun, {}, Block(0, 0, 4, 2), RunStarted(Block(0, 0, 4, 2), 4, 3)},
        {"counters stop at their limit", Operation::StartRun, {}, Block(cSet, 222, 0xFFFF, 0),
         RunStarted(Block(cSet, 222, 0xFFFF, 0), 0xFFFF, 1)},
        {"the run counter stops too", Operation::StartRun, {}, Block(cSet, 222, 7, 0xFFFF),
         RunStarted(Block(cSet, 222, 7, 0xFFFF), 7, 0xFFFF)},
    };
    for (uint8_t code : kept)
        cases.push_back({"clear keeps a final outcome", Operation::Clear, {}, Block(cOtherBits | cSet, code),
                         StateChanged(Block(cOtherBits | cSet, code), cOtherBits | cSet, code)});
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (code " << int{c.before.stateCode} << ")");
        NotationActionState block = c.before;
        switch (c.operation) {
        case Operation::Set:
            ActionStateBlock::SetState(block, c.code, cNow);
            break;
        case Operation::Clear:
            ActionStateBlock::ClearState(block, cNow);
            break;
        case Operation::StartRun:
            ActionStateBlock::StartRun(block, cNow);
            break;
        }
        EXPECT_EQ(FieldsText(block), FieldsText(c.after));
        EXPECT_EQ(block, c.after);
    }
}

TEST(ActionStateBlockOperations, ActivateWhenPositionsGiveTheirCodesUpTo200) {
    const struct {
        uint32_t position;
        uint8_t code;
    } rows[] = {{0, 0}, {1, 1}, {3, 3}, {199, 199}, {200, 200}, {201, 200}, {0xFFFFFFFF, 200}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(StoredCode(ActivateWhenFalse(row.position)), row.code);
    }
}

TEST(ActionStateBlockInspectorView, AnOfferNotTakenUpShowsWhetherItCanBeDisplayed) {
    constexpr MessageFlags cRelevantOffer = Notation::cRelevant | Notation::cOffer | Notation::cLeaf;
    const struct {
        const char* what;
        MessageFlags itemFlags;
        Flags flags;
        uint8_t code;
        uint8_t displayable, notDisplayable;
    } rows[] = {
        {"new offer", cRelevantOffer, cSet, 0, 229, 230},
        {"accepted offer", cRelevantOffer, cSet | ActionStateFlags::cOfferAccepted, 0, 0, 0},
        {"offer held back", cRelevantOffer, cSet, 217, 217, 217},
        {"offer cancelled", cRelevantOffer, cSet, 219, 219, 219},
        {"offer without a code", cRelevantOffer, 0, 0, 0, 0},
        {"offer not relevant", Notation::cOffer, cSet, 0, 0, 0},
        {"relevant action", Notation::cRelevant, cSet, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const NotationActionState block = Block(row.flags, row.code);
        EXPECT_EQ(ActionStateBlock::InspectorStateCode(row.itemFlags, block, true), row.displayable);
        EXPECT_EQ(ActionStateBlock::InspectorStateCode(row.itemFlags, block, false), row.notDisplayable);
    }
}

}  // namespace
