#include "actions/script/ActionShellParser.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/bytes/Ascii.h"

namespace {

using ActionCommand::cRows;

constexpr uint32_t KeywordLength(const char* keyword) {
    uint32_t n = 0;
    while (keyword[n]) ++n;
    return n;
}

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
    for (const ActionCommand::Row& row : cRows) ++count[static_cast<byte>(row.keyword[0])];
    uint32_t at = 0;
    for (uint32_t b = 0; b < 256; ++b) {
        index.start[b] = static_cast<uint8_t>(at);
        at += count[b];
    }
    index.start[256] = static_cast<uint8_t>(at);
    uint32_t fill[256] = {};
    for (uint32_t i = 0; i < ActionShellParser::NumCommands; ++i) {
        const byte b = static_cast<byte>(cRows[i].keyword[0]);
        index.rows[index.start[b] + fill[b]++] = static_cast<uint8_t>(i);
        index.length[i] = static_cast<uint8_t>(KeywordLength(cRows[i].keyword));
        const uint16_t* v = cRows[i].minimumVersion;
        index.versioned[i] = v[0] || v[1] || v[2] || v[3];
        for (uint32_t j = 0; j < 8 && j < index.length[i]; ++j) {
            index.head[i] |= static_cast<uint64_t>(static_cast<byte>(cRows[i].keyword[j])) << (8 * j);
            index.headMask[i] |= uint64_t{0xFF} << (8 * j);
        }
    }
    return index;
}

constexpr FirstByteIndex cFirstByteIndex = MakeFirstByteIndex();

std::array<ActionShellParser::CommandRow, ActionShellParser::NumCommands> MakeCommandTable() {
    std::array<ActionShellParser::CommandRow, ActionShellParser::NumCommands> table{};
    for (uint32_t i = 0; i < ActionShellParser::NumCommands; ++i) {
        const ActionCommand::Row& source = cRows[i];
        const uint16_t* v = source.minimumVersion;
        table[i] = {source.keyword, source.code, 1, WinVersion(v[0], v[1], v[2], v[3])};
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
        const char* keyword = cRows[i].keyword;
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
    const ActionCommand::Row& command = cRows[row];
    m_commandType = command.code;
    m_keyword = command.keyword;
    const byte* argument = script.Start() + cFirstByteIndex.length[row];
    if (argument != lineEnd && *argument == ' ') ++argument;
    m_argument = ConstData(argument, lineEnd);
    if (cFirstByteIndex.versioned[row]) {
        const uint16_t* v = command.minimumVersion;
        const WinVersion minimum(v[0], v[1], v[2], v[3]);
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
    const ActionCommand::Row* row = ActionCommand::RowOf(code);
    return row ? row->keyword : nullptr;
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
