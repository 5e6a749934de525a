#include "actions/script/MirrorDownloadActionParser.h"

#include <cstring>
#include <new>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/lifetime/ProcessWide.h"

namespace {

bool IsWord(const char* token, const char* word) { return Ascii::EqualIgnoringCase(ConstData(token), ConstData(word)); }

const char* WithoutLeadingBrackets(const char* token) {
    while (*token == '{' || *token == '(') ++token;
    return token;
}

std::string WithoutTrailingBrackets(const char* token) {
    size_t n = std::strlen(token);
    while (n > 0 && (token[n - 1] == ')' || token[n - 1] == '}')) --n;
    return std::string(token, n);
}

// ASCII letters, digits, '_', '.' and '-'.
const ByteSet& NameBytes() {
    static ProcessWide<const ByteSet> bytes{ByteSet(Ascii::Alphanumeric_()).Add('.').Add('-')};
    return *bytes;
}

}  // namespace

bool MirrorDownloadActionParser::BuildMirrorDownloadList(ConstData script, DownloadList& list,
                                                         WinVersion& requiredVersion) {
    list.Reset();
    list.SetScanFlag();
    requiredVersion = WinVersion();
    m_pending = PendingDownload();
    try {
        uint32_t lineCount = 0;
        while (GetCommand(script)) {
            bool downloadLine = false;
            const bool skipped = ProcessBlockControl(script, lineCount, downloadLine);
            if (downloadLine) {
                ReadDownloadLine(!skipped, list);
                continue;
            }
            if (GetCommandType() == ContinueIf) {
                ReadContinueIf();
                continue;
            }
            if (skipped) continue;
            if (GetCommandType() == Parameter) ProcessParameterCommand();
            if (GetCommandType() == CreateFileUntil) SkipCreateFile(script, lineCount);
        }
        requiredVersion = m_requiredVersion;
        FlushPending(list);
    } catch (const ActionSyntaxError&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the script; the caller
        // must not mark the action as broken for it.
        throw;
    } catch (...) {
        // Any other failure of a line is that line's syntax error.
        throw ActionSyntaxError(m_lineNumber);
    }
    return list.GetCount() != 0;
}

void MirrorDownloadActionParser::ReadDownloadLine(bool inBranch, DownloadList& list) {
    FlushPending(list);
    m_pending = PendingDownload();
    m_pending.inBranch = inBranch;
    m_pending.digestWanted = true;
    m_pending.sizeWanted = true;
    if (GetCommandType() == Prefetch) {
        ReadPrefetchLine(inBranch, list);
        return;
    }
    const char* token = FirstArgumentToken(false);
    if (GetCommandType() == DownloadAs) {
        if (token) m_pending.name = token;
        token = NextArgumentToken(false);
    } else {
        while (token && (!std::strcmp(token, "save") || !std::strcmp(token, "open") || !std::strcmp(token, "now"))) {
            token = NextArgumentToken(false);
        }
    }
    if (token) m_pending.url = token;
}

void MirrorDownloadActionParser::ReadPrefetchLine(bool inBranch, DownloadList& list) {
    std::string fields[4];
    const char* token = FirstArgumentToken(false);
    for (std::string& field : fields) {
        if (!token || *token == '\0') throw PrefetchCommandSyntaxError(m_lineNumber);
        field = token;
        token = NextArgumentToken(false);
    }
    const std::string& name = fields[0];
    InsureGoodName(name);
    list.Add(ConstData(fields[3]), ConstData(fields[2]), ConstData(fields[1]), ConstData(name), inBranch);
    m_pending.url.clear();
}

void MirrorDownloadActionParser::ReadContinueIf() {
    enum class Kind { None, Digest, Size };
    Kind kind = Kind::None;
    bool valueNext = false;
    for (const char* token = FirstArgumentToken(false); token && (m_pending.digestWanted || m_pending.sizeWanted);
         token = NextArgumentToken(false)) {
        token = WithoutLeadingBrackets(token);
        if (valueNext) {
            // A value that is no longer wanted is passed over: the first one
            // given stays.
            const std::string value = WithoutTrailingBrackets(token);
            if (kind == Kind::Digest && m_pending.digestWanted) {
                m_pending.digest = "sha1:" + value;
                m_pending.digestWanted = false;
            }
            if (kind == Kind::Size && m_pending.sizeWanted) {
                m_pending.size = "size:" + value;
                m_pending.sizeWanted = false;
            }
            kind = Kind::None;
            valueNext = false;
            continue;
        }
        if (kind != Kind::None) {
            valueNext = !std::strcmp(token, "=") || IsWord(token, "is") || IsWord(token, "equals");
            continue;
        }
        if (IsWord(token, "sha1")) kind = Kind::Digest;
        if (IsWord(token, "size")) kind = Kind::Size;
    }
}

void MirrorDownloadActionParser::FlushPending(DownloadList& list) {
    if (m_pending.url.empty()) return;
    InsureGoodName(m_pending.name);
    list.Add(ConstData(m_pending.url), ConstData(m_pending.size), ConstData(m_pending.digest),
             ConstData(m_pending.name), m_pending.inBranch);
    m_pending.url.clear();
}

void MirrorDownloadActionParser::InsureGoodName(ConstData name) const {
    if (!IsGoodDownloadName(name)) throw DownloadNameError(m_lineNumber);
}

bool MirrorDownloadActionParser::IsGoodDownloadName(ConstData name) {
    if (name.IsEmpty()) return true;
    if (name.Length() > cMaxDownloadNameLength || name[0] == '.') return false;
    return NameBytes().ContainsAll(name);
}
