#include "agent/relay/CommandPollHeaderHandler.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "transport/http/messages/HeaderLines.h"

namespace {

constexpr const char* cSiteVersionHeader = "x-ziv-command-siteversion:";
constexpr const char* cHaSiteVersionHeader = "x-ziv-command-hasiteversion:";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A line's value: blanks after the name skipped, up to CR, LF or the end,
// trailing blanks dropped.
struct Value {
    const char* text;
    size_t length;
};

Value ValueAfter(const char* name) {
    const char* begin = name;
    while (IsBlank(*begin)) ++begin;
    const char* end = begin;
    while (*end && *end != '\r' && *end != '\n') ++end;
    while (end > begin && IsBlank(end[-1])) --end;
    return {begin, static_cast<size_t>(end - begin)};
}

// The version that ends the value and where its digits begin. The digits
// never take the value's first character, nor its second (the first then
// would be the separator, with no site before it). Nothing for 0 or a
// number past 32 bits.
struct TrailingVersion {
    uint32_t version;
    size_t digitsAt;
};

std::optional<TrailingVersion> ReadTrailingVersion(const Value& value) {
    size_t at = value.length;
    while (at > 1 && value.text[at - 1] >= '0' && value.text[at - 1] <= '9') --at;
    if (at == value.length || at < 2) return std::nullopt;
    uint64_t number = 0;
    for (size_t i = at; i < value.length; ++i) {
        number = number * 10 + static_cast<uint64_t>(value.text[i] - '0');
        if (number > UINT32_MAX) return std::nullopt;
    }
    if (number == 0) return std::nullopt;
    return TrailingVersion{static_cast<uint32_t>(number), at};
}

std::optional<GatherCommand> SiteVersion(const Value& value) {
    const std::optional<TrailingVersion> version = ReadTrailingVersion(value);
    if (!version) return std::nullopt;
    const size_t separator = version->digitsAt - 1;
    return GatherCommand{Stringy(value.text, static_cast<uint32_t>(separator)), version->version, false};
}

std::optional<GatherCommand> HaSiteVersion(const Value& value) {
    const std::optional<TrailingVersion> version = ReadTrailingVersion(value);
    if (!version) return std::nullopt;
    // Walk back from the separator over blanks to the flag.
    size_t flag = version->digitsAt - 1;
    while (flag > 0 && IsBlank(value.text[flag - 1])) --flag;
    if (flag == 0) return std::nullopt;
    --flag;
    const char c = value.text[flag];
    if (c != '0' && c != '1') return std::nullopt;
    // The character before the flag separates it from the site.
    if (flag == 0) return std::nullopt;
    return GatherCommand{Stringy(value.text, static_cast<uint32_t>(flag - 1)), version->version, c == '1'};
}

// Calls take(value) for every line of block that starts with name. The
// search goes on from the character after a match, which can never start
// the next match of these names (their second character differs from their
// first), so the line-start test stays that of the whole block.
template <typename Take>
void ForEachLine(const char* block, const char* name, Take take) {
    const size_t nameLength = std::strlen(name);
    for (const char* at = FindHeaderAtLineStart(block, name); at; at = FindHeaderAtLineStart(at + 1, name)) {
        take(ValueAfter(at + nameLength));
    }
}

}  // namespace

CommandPollHeaderHandler::CommandPollHeaderHandler(const char* agent, const CaptureNames& names,
                                                   std::vector<GatherCommand>& commands)
    : ITClientHeaderHandler(agent, names), m_commands(commands) {}

void CommandPollHeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    ITClientHeaderHandler::ProcessResponseHeader(block);
    ForEachLine(block, cSiteVersionHeader, [this](const Value& value) {
        if (std::optional<GatherCommand> command = SiteVersion(value)) m_commands.push_back(std::move(*command));
    });
    ForEachLine(block, cHaSiteVersionHeader, [this](const Value& value) {
        std::optional<GatherCommand> command = HaSiteVersion(value);
        if (!command) return;
        m_commands.push_back(std::move(*command));
        m_haSiteVersionSeen = true;
    });
}
