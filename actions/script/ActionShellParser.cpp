#include "actions/script/ActionShellParser.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/bytes/Ascii.h"

namespace {

using CT = ActionShellParser::CommandType;

// The command table as constant data, so that its rules are checked when
// the program is compiled; commandTable is made from it at start-up.
struct CommandSource {
    const char* keyword;
    CT code;
    uint16_t version[4];
};

constexpr CommandSource cCommandSource[ActionShellParser::NumCommands] = {
    {"delete", CT::Delete, {0, 0, 0, 0}},
    {"copy", CT::Copy, {0, 0, 0, 0}},
    {"move", CT::Move, {0, 0, 0, 0}},
    {"regset64", CT::RegSet64, {6, 0, 0, 0}},
    {"regdelete64", CT::RegDelete64, {6, 0, 0, 0}},
    {"script64", CT::Script64, {6, 0, 0, 0}},
    {"regset", CT::RegSet, {0, 0, 0, 0}},
    {"regdelete", CT::RegDelete, {0, 0, 0, 0}},
    {"kestle delete", CT::KestleDelete, {0, 0, 0, 0}},
    {"pause while", CT::PauseWhile, {0, 0, 0, 0}},
    {"enable gathering", CT::EnableGathering, {0, 0, 0, 0}},
    {"kestle close", CT::KestleClose, {0, 0, 0, 0}},
    {"kestle restore", CT::KestleRestore, {0, 0, 0, 0}},
    {"browse to", CT::BrowseTo, {0, 0, 0, 0}},
    {"dos", CT::Dos, {0, 0, 0, 0}},
    {"runhidden", CT::RunHidden, {6, 0, 0, 0}},
    {"waithidden", CT::WaitHidden, {6, 0, 0, 0}},
    {"rundetached", CT::RunDetached, {0, 0, 0, 0}},
    {"waitdetached", CT::WaitDetached, {0, 0, 0, 0}},
    {"run", CT::Run, {0, 0, 0, 0}},
    {"wait", CT::Wait, {0, 0, 0, 0}},
    {"script", CT::Script, {0, 0, 0, 0}},
    {"open", CT::Open, {0, 0, 0, 0}},
    {"download now as", CT::DownloadNowAs, {6, 0, 0, 0}},
    {"download as", CT::DownloadAs, {6, 0, 0, 0}},
    {"download", CT::Download, {0, 0, 0, 0}},
    {"appendfile", CT::AppendFile, {0, 0, 0, 0}},
    {"unsubscribe", CT::Unsubscribe, {0, 0, 0, 0}},
    {"module delete", CT::ModuleDelete, {0, 0, 0, 0}},
    {"module add", CT::ModuleAdd, {0, 0, 0, 0}},
    {"module commit", CT::ModuleCommit, {0, 0, 0, 0}},
    {"//", CT::Comment, {0, 0, 0, 0}},
    {"site force evaluation", CT::SiteForceEvaluation, {0, 0, 0, 0}},
    {"site gather schedule publisher", CT::SiteGatherSchedulePublisher, {0, 0, 0, 0}},
    {"site gather schedule manual", CT::SiteGatherScheduleManual, {0, 0, 0, 0}},
    {"site gather schedule disable", CT::SiteGatherScheduleDisable, {0, 0, 0, 0}},
    {"site gather schedule seconds", CT::SiteGatherScheduleSeconds, {0, 0, 0, 0}},
    {"continue if", CT::ContinueIf, {0, 0, 0, 0}},
    {"set clock", CT::SetClock, {0, 0, 0, 0}},
    {"restart", CT::Restart, {0, 0, 0, 0}},
    {"shutdown", CT::Shutdown, {0, 0, 0, 0}},
    {"action lock until", CT::ActionLockUntil, {0, 0, 0, 0}},
    {"action lock indefinite", CT::ActionLockIndefinite, {0, 0, 0, 0}},
    {"action unlock", CT::ActionUnlock, {0, 0, 0, 0}},
    {"action requires restart", CT::ActionRequiresRestart, {0, 0, 0, 0}},
    {"action may require restart", CT::ActionMayRequireRestart, {0, 0, 0, 0}},
    {"action requires login", CT::ActionRequiresLogin, {0, 0, 0, 0}},
    {"action parameter query", CT::ActionParameterQuery, {0, 0, 0, 0}},
    {"setting delete", CT::SettingDelete, {0, 0, 0, 0}},
    {"setting", CT::Setting, {0, 0, 0, 0}},
    {"administrator add", CT::AdministratorAdd, {0, 0, 0, 0}},
    {"administrator delete", CT::AdministratorDelete, {0, 0, 0, 0}},
    {"administrative rights enable", CT::AdministrativeRightsEnable, {0, 0, 0, 0}},
    {"administrative rights disable", CT::AdministrativeRightsDisable, {0, 0, 0, 0}},
    {"subscribe", CT::Subscribe, {0, 0, 0, 0}},
    {"relay select", CT::RelaySelect, {0, 0, 0, 0}},
    {"archive now", CT::ArchiveNow, {0, 0, 0, 0}},
    {"extract", CT::Extract, {0, 0, 0, 0}},
    {"utility", CT::Utility, {6, 0, 0, 0}},
    {"if", CT::If, {6, 0, 0, 0}},
    {"elseif", CT::ElseIf, {6, 0, 0, 0}},
    {"else", CT::Else, {6, 0, 0, 0}},
    {"endif", CT::EndIf, {6, 0, 0, 0}},
    {"parameter", CT::Parameter, {6, 0, 0, 0}},
    {"createfile until", CT::CreateFileUntil, {6, 0, 0, 0}},
    {"prefetch", CT::Prefetch, {6, 0, 0, 0}},
    {"custom site subscribe", CT::CustomSiteSubscribe, {6, 0, 0, 0}},
    {"custom site unsubscribe", CT::CustomSiteUnsubscribe, {6, 0, 0, 0}},
    {"action uses wow64 redirection", CT::ActionUsesWow64Redirection, {6, 0, 0, 0}},
    {"action launch preference low-priority", CT::ActionLaunchPreferenceLowPriority, {6, 0, 0, 0}},
    {"action launch preference normal-priority", CT::ActionLaunchPreferenceNormalPriority, {6, 0, 0, 0}},
    {"notify client", CT::NotifyClient, {6, 0, 14, 0}},
};

constexpr uint32_t KeywordLength(const char* keyword) {
    uint32_t n = 0;
    while (keyword[n]) ++n;
    return n;
}

constexpr bool IsPrefix(const char* prefix, const char* text) {
    for (uint32_t i = 0; prefix[i]; ++i) {
        if (text[i] != prefix[i]) return false;
    }
    return true;
}

// Every code from 1 to 72 names exactly one row.
constexpr bool CodesAreAPermutation() {
    bool seen[ActionShellParser::NumCommands + 1] = {};
    for (const CommandSource& row : cCommandSource) {
        if (row.code < 1 || row.code > ActionShellParser::NumCommands || seen[row.code]) return false;
        seen[row.code] = true;
    }
    return true;
}

// A row never stands behind a shorter keyword it begins with, where it
// could never match.
constexpr bool NoRowIsShadowed() {
    for (uint32_t i = 0; i < ActionShellParser::NumCommands; ++i) {
        for (uint32_t j = i + 1; j < ActionShellParser::NumCommands; ++j) {
            if (IsPrefix(cCommandSource[i].keyword, cCommandSource[j].keyword)) return false;
        }
    }
    return true;
}

// Matching folds only the script's bytes, so the keywords must be lower
// case already; single spaces between words, none at the ends.
constexpr bool KeywordsAreLowerCaseWords() {
    for (const CommandSource& row : cCommandSource) {
        const uint32_t n = KeywordLength(row.keyword);
        if (n == 0 || row.keyword[0] == ' ' || row.keyword[n - 1] == ' ') return false;
        for (uint32_t i = 0; i < n; ++i) {
            const char c = row.keyword[i];
            if (c >= 'A' && c <= 'Z') return false;
            if (c == ' ' && row.keyword[i + 1] == ' ') return false;
        }
    }
    return true;
}

static_assert(CodesAreAPermutation(), "the command codes are 1 to 72, each once");
static_assert(NoRowIsShadowed(), "a keyword stands before every shorter keyword that begins it");
static_assert(KeywordsAreLowerCaseWords(), "keywords are lower-case words joined by single spaces");

// The rows grouped by the first byte of their keyword, in table order
// inside each group: matching a line looks at its own group only.
struct FirstByteIndex {
    uint8_t start[257] = {};
    uint8_t rows[ActionShellParser::NumCommands] = {};
    uint8_t length[ActionShellParser::NumCommands] = {};
    // Rows with a minimum version above 0.0.0.0; the others never raise the
    // required version.
    bool versioned[ActionShellParser::NumCommands] = {};
    // The first eight bytes of each keyword as one little-endian word, and
    // the mask of the bytes the keyword fills: most rows are told apart by
    // one comparison of words.
    uint64_t head[ActionShellParser::NumCommands] = {};
    uint64_t headMask[ActionShellParser::NumCommands] = {};
};

constexpr FirstByteIndex MakeFirstByteIndex() {
    FirstByteIndex index;
    uint32_t count[256] = {};
    for (const CommandSource& row : cCommandSource) ++count[static_cast<byte>(row.keyword[0])];
    uint32_t at = 0;
    for (uint32_t b = 0; b < 256; ++b) {
        index.start[b] = static_cast<uint8_t>(at);
        at += count[b];
    }
    index.start[256] = static_cast<uint8_t>(at);
    uint32_t fill[256] = {};
    for (uint32_t i = 0; i < ActionShellParser::NumCommands; ++i) {
        const byte b = static_cast<byte>(cCommandSource[i].keyword[0]);
        index.rows[index.start[b] + fill[b]++] = static_cast<uint8_t>(i);
        index.length[i] = static_cast<uint8_t>(KeywordLength(cCommandSource[i].keyword));
        const uint16_t* v = cCommandSource[i].version;
        index.versioned[i] = v[0] || v[1] || v[2] || v[3];
        for (uint32_t j = 0; j < 8 && j < index.length[i]; ++j) {
            index.head[i] |= static_cast<uint64_t>(static_cast<byte>(cCommandSource[i].keyword[j])) << (8 * j);
            index.headMask[i] |= uint64_t{0xFF} << (8 * j);
        }
    }
    return index;
}

constexpr FirstByteIndex cFirstByteIndex = MakeFirstByteIndex();

std::array<ActionShellParser::CommandRow, ActionShellParser::NumCommands> MakeCommandTable() {
    std::array<ActionShellParser::CommandRow, ActionShellParser::NumCommands> table{};
    for (uint32_t i = 0; i < ActionShellParser::NumCommands; ++i) {
        const CommandSource& source = cCommandSource[i];
        table[i] = {source.keyword, source.code, 1,
                    WinVersion(source.version[0], source.version[1], source.version[2], source.version[3])};
    }
    return table;
}

bool IsScriptWhiteSpace(byte b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

ConstData WithoutLeadingWhiteSpace(ConstData text) {
    const byte* p = text.Start();
    while (p != text.End() && IsScriptWhiteSpace(*p)) ++p;
    return ConstData(p, text.End());
}

bool IsLineEnd(byte b) { return b == '\r' || b == '\n' || b == '\0'; }

// The first CR, LF or NUL of text, or its end. Sixteen bytes are compared
// at a time where the processor has SSE2 (every x86-64 does).
const byte* LineEnd(ConstData text) {
    const byte* p = text.Start();
    const byte* end = text.End();
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                          _mm_cmpeq_epi8(bytes, nul));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != end && !IsLineEnd(*p)) ++p;
    return p;
}

// What follows a line that ends at lineEnd: nothing after a NUL (the end
// of the text) or at the end; else the text after the CR or LF.
ConstData AfterLineEnd(ConstData text, const byte* lineEnd) {
    if (lineEnd == text.End() || *lineEnd == '\0') return ConstData(text.End(), text.End());
    return ConstData(lineEnd + 1, text.End());
}

// The first eight bytes of text (zeros past its end) as a little-endian
// word, ASCII letters lowered.
uint64_t LoweredHead(ConstData text) {
    uint64_t word = 0;
    if (text.Length() >= 8) {
        std::memcpy(&word, text.Start(), sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    } else {
        for (uint32_t j = 0; j < text.Length(); ++j) word |= static_cast<uint64_t>(text[j]) << (8 * j);
    }
    // Per byte: the high bit of atLeastA is set for 'A' and above, that of
    // aboveZ for above 'Z' (both on the low seven bits); a byte is an upper
    // case letter when the first is set, the second is not and the byte
    // itself is below 128. Its 0x20 bit is then set.
    constexpr uint64_t cOnes = 0x0101010101010101ull;
    constexpr uint64_t cHighBits = 0x8080808080808080ull;
    const uint64_t low7 = word & ~cHighBits;
    const uint64_t atLeastA = low7 + cOnes * (0x80 - 'A');
    const uint64_t aboveZ = low7 + cOnes * (0x80 - 'Z' - 1);
    const uint64_t upper = atLeastA & ~aboveZ & ~word & cHighBits;
    return word | (upper >> 2);
}

// The index of the first row whose keyword begins text, or -1.
int32_t MatchRow(ConstData text) {
    if (text.IsEmpty()) return -1;
    const uint64_t head = LoweredHead(text);
    const byte first = static_cast<byte>(head & 0xFF);
    const uint32_t available = text.Length();
    for (uint32_t k = cFirstByteIndex.start[first]; k < cFirstByteIndex.start[first + 1u]; ++k) {
        const uint32_t i = cFirstByteIndex.rows[k];
        // Keywords hold no NUL, so the zeros past a short text never match.
        if ((head & cFirstByteIndex.headMask[i]) != cFirstByteIndex.head[i]) continue;
        const uint32_t n = cFirstByteIndex.length[i];
        if (n <= 8) return static_cast<int32_t>(i);
        if (n > available) continue;
        const char* keyword = cCommandSource[i].keyword;
        uint32_t j = 8;
        while (j < n && Ascii::ToLowerCase(text[j]) == static_cast<byte>(keyword[j])) ++j;
        if (j == n) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

const std::array<ActionShellParser::CommandRow, ActionShellParser::NumCommands> ActionShellParser::commandTable =
    MakeCommandTable();

bool ActionShellParser::GetCommand(ConstData& script) {
    m_commandType = NoCommand;
    // Leading white space goes before anything is counted, so that blank
    // lines, and blank lines at the very end, are no commands.
    script = WithoutLeadingWhiteSpace(script);
    if (script.IsEmpty()) return false;
    ++m_lineNumber;

    const byte* lineEnd = LineEnd(script);
    const int32_t row = MatchRow(script);
    if (row < 0) {
        m_keyword = nullptr;
        m_argument = ConstData(script.Start(), lineEnd);
        script = WithoutLeadingWhiteSpace(AfterLineEnd(script, lineEnd));
        throw UnknownCommand(m_lineNumber);
    }

    // The constant rows, not commandTable, so that scripts can be read even
    // before start-up has made the table.
    const CommandSource& command = cCommandSource[row];
    m_commandType = command.code;
    m_keyword = command.keyword;
    const byte* argument = script.Start() + cFirstByteIndex.length[row];
    if (argument != lineEnd && *argument == ' ') ++argument;
    m_argument = ConstData(argument, lineEnd);
    if (cFirstByteIndex.versioned[row]) {
        const WinVersion minimum(command.version[0], command.version[1], command.version[2], command.version[3]);
        if (m_requiredVersion == WinVersion() || m_requiredVersion < minimum) m_requiredVersion = minimum;
    }

    ConstData rest = AfterLineEnd(script, lineEnd);
    if (m_commandType != CreateFileUntil) {
        script = WithoutLeadingWhiteSpace(rest);
        return true;
    }
    // The body starts on the next line, its leading white space intact.
    if (lineEnd != script.End() && *lineEnd == '\r' && !rest.IsEmpty() && rest[0] == '\n') rest = rest.From(1);
    script = rest;
    return true;
}

const char* ActionShellParser::KeywordOf(CommandType code) {
    for (const CommandSource& row : cCommandSource) {
        if (row.code == code) return row.keyword;
    }
    return nullptr;
}

const char* ActionShellParser::GetCommandName() const {
    const char* keyword = KeywordOf(m_commandType);
    return keyword ? keyword : "unknown";
}

bool ActionShellParser::GetLine(ConstData& cursor, ConstData& line) {
    if (cursor.IsEmpty()) return false;
    ++m_lineNumber;
    const byte* end = LineEnd(cursor);
    line = ConstData(cursor.Start(), end);
    if (end == cursor.End() || *end == '\0') {
        cursor = ConstData(cursor.End(), cursor.End());
        return true;
    }
    const byte* next = end + 1;
    const byte partner = *end == '\r' ? '\n' : '\r';
    if (next != cursor.End() && *next == partner) ++next;
    cursor = ConstData(next, cursor.End());
    return true;
}

void ActionShellParser::PushBlock(bool executing, bool branchTaken, bool elseSeen) {
    m_blocks.Append(BlockState{executing, branchTaken, elseSeen});
    m_branchRuns = executing;
}

ActionShellParser::BlockState ActionShellParser::PopBlock() {
    const BlockState top = m_blocks.Last();
    m_blocks.Release(1);
    m_branchRuns = m_blocks.IsEmpty() || m_blocks.Last().executing;
    return top;
}

bool ActionShellParser::ProcessBlockControl(ConstData& script, uint32_t& lineCount, bool& downloadLine) {
    downloadLine = false;
    switch (m_commandType) {
    case If: {
        const bool runs = BranchRuns() && EvaluateCondition(m_argument);
        PushBlock(runs, runs, false);
        return true;
    }
    case ElseIf: {
        if (m_blocks.IsEmpty()) throw ElseifWithoutIf(m_lineNumber);
        if (m_blocks.Last().elseSeen) throw ElseifAfterElse(m_lineNumber);
        const BlockState block = PopBlock();
        if (block.branchTaken) {
            PushBlock(false, true, false);
            return true;
        }
        const bool runs = BranchRuns() && EvaluateCondition(m_argument);
        PushBlock(runs, runs, false);
        return true;
    }
    case Else: {
        if (m_blocks.IsEmpty()) throw ElseWithoutIf(m_lineNumber);
        if (m_blocks.Last().elseSeen) throw ElseAfterElse(m_lineNumber);
        const BlockState block = PopBlock();
        PushBlock(!block.branchTaken && BranchRuns(), true, true);
        return true;
    }
    case EndIf:
        if (m_blocks.IsEmpty()) throw EndifWithoutIf(m_lineNumber);
        PopBlock();
        return true;
    case Download:
        downloadLine = !DownloadsNow();
        break;
    case DownloadAs:
    case Prefetch:
        downloadLine = true;
        break;
    default:
        break;
    }
    if (BranchRuns()) return false;
    if (m_commandType == CreateFileUntil) SkipCreateFile(script, lineCount);
    return true;
}

bool ActionShellParser::DownloadsNow() {
    // Only the option words that lead the argument count; the URL ends them.
    for (const char* token = FirstArgumentToken(false); token; token = NextArgumentToken(false)) {
        if (std::strcmp(token, "save") != 0 && std::strcmp(token, "open") != 0 && std::strcmp(token, "now") != 0) {
            return false;
        }
        if (token[0] == 'n') return true;
    }
    return false;
}

void ActionShellParser::SkipCreateFile(ConstData& script, uint32_t& lineCount) {
    SkipBody(script, lineCount, nullptr);
}

void ActionShellParser::SkipBody(ConstData& script, uint32_t& lineCount, std::vector<std::string>* lines) {
    const char* delimiter = FirstArgumentToken(true);
    if (!delimiter || *delimiter == '\0') throw MissingCreateFileDelimiter(m_lineNumber);
    const size_t delimiterLength = std::strlen(delimiter);
    const void* found = script.IsEmpty() ? nullptr : memmem(script.Start(), script.Length(), delimiter, delimiterLength);
    if (!found) throw MissingCreateFileDelimiter(m_lineNumber);
    const byte* position = static_cast<const byte*>(found);

    ConstData cursor = script;
    ConstData line;
    for (;;) {
        if (!GetLine(cursor, line)) {
            script = cursor;
            throw MissingCreateFileEndDelimiter(m_lineNumber);
        }
        ++lineCount;
        if (lines) lines->push_back(MakeString(line));
        if (position < line.End()) break;
    }
    script = cursor;
}

bool ActionShellParser::EvaluateCondition(ConstData /*condition*/) { return true; }

const char* ActionShellParser::FirstArgumentToken(bool keepQuotes) {
    m_argumentCopy.clear();
    if (!m_argument.IsEmpty()) m_argumentCopy.append(m_argument.Chars(), m_argument.Length());
    return m_argParser.GetFirstArg(m_argumentCopy.data(), keepQuotes);
}

uint32_t ActionShellParser::GetNumberOfActionLines(ConstData script) {
    ActionShellParser parser;
    uint32_t bodyLines = 0;
    while (parser.GetCommand(script)) {
        if (parser.m_commandType == CreateFileUntil) parser.SkipCreateFile(script, bodyLines);
    }
    return parser.m_lineNumber;
}

void ActionShellParser::BuildCommandLineList(ConstData script, std::vector<std::string>& lines) {
    ActionShellParser parser;
    uint32_t bodyLines = 0;
    while (parser.GetCommand(script)) {
        std::string text = parser.m_keyword;
        if (!parser.m_argument.IsEmpty()) {
            text += ' ';
            text.append(parser.m_argument.Chars(), parser.m_argument.Length());
        }
        lines.push_back(std::move(text));
        if (parser.m_commandType == CreateFileUntil) parser.SkipBody(script, bodyLines, &lines);
    }
}
