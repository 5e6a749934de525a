#include "runtime/configuration/IniDictionary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/bytes/Ascii.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

// The capacity of a table made without a size.
constexpr int32_t cDefaultCapacity = 128;

// C white space: space, tab, LF, VT, FF, CR; high bytes never are.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Ascii::ToLowerCase(static_cast<byte>(a[i])) != Ascii::ToLowerCase(static_cast<byte>(b[i]))) return false;
    return true;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(Ascii::ToLowerCase(static_cast<byte>(c)));
    return lowered;
}

bool IsSectionKey(const std::string& key) { return key.find(':') == std::string::npos; }

// The smallest length of the index once there is an entry.
constexpr size_t cSmallestIndex = 16;

// Eight bytes at once with their ASCII capitals made small: a byte gets 0x20
// added exactly when it lies in 'A' to 'Z' (its low seven bits reach 0x41
// and stay below 0x5B, and its high bit is clear).
uint64_t FoldEight(uint64_t w) {
    constexpr uint64_t cHigh = 0x8080808080808080u;
    uint64_t low = w & ~cHigh;
    uint64_t atLeastA = low + 0x3F3F3F3F3F3F3F3Fu;
    uint64_t pastZ = low + 0x2525252525252525u;
    uint64_t capital = atLeastA & ~pastZ & ~w & cHigh;
    return w | capital >> 2;
}

// The bytes from at, at most eight, as one little-endian word; the missing
// high bytes zero.
uint64_t LoadUpToEight(const char* at, size_t count) {
    uint64_t w = 0;
    std::memcpy(&w, at, count < 8 ? count : 8);
    return w;
}

// The index's hash of the folded key, eight bytes a step (the table's own
// hash, dictionary_hash, goes a byte a step).
uint32_t FoldedKeyHash(std::string_view key) {
    constexpr uint64_t cMultiplier = 0x9E3779B97F4A7C15u;
    uint64_t h = key.size() * cMultiplier;
    for (size_t at = 0; at < key.size(); at += 8) {
        h ^= FoldEight(LoadUpToEight(key.data() + at, key.size() - at));
        h *= cMultiplier;
        h ^= h >> 29;
    }
    return static_cast<uint32_t>(h >> 32);
}

// EqualIgnoringCase eight bytes a step, with the common case (the same
// bytes) first.
bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    for (size_t at = 0; at < a.size(); at += 8) {
        size_t count = a.size() - at;
        if (FoldEight(LoadUpToEight(a.data() + at, count)) != FoldEight(LoadUpToEight(b.data() + at, count)))
            return false;
    }
    return true;
}

// The place in the index of the entry whose key equals key without regard
// to case, or else the free place where it belongs. The index is not full.
size_t IndexPlace(const dictionary* d, std::string_view key, uint32_t hash) {
    size_t mask = d->index.size() - 1;
    for (size_t place = hash & mask;; place = (place + 1) & mask) {
        const dictionary::IndexEntry& at = d->index[place];
        if (at.slot < 0 || (at.hash == hash && SameKey(d->key[at.slot], key))) return place;
    }
}

// Makes room in the index for one more entry, rebuilding it from the table
// when it would be more than half full (places found before are void then).
// It starts at twice the table's capacity, so that a table that keeps within
// its first capacity never rebuilds it.
void ReserveIndex(dictionary* d) {
    size_t wanted = d->index.empty() ? cSmallestIndex : d->index.size();
    size_t entries = std::max(static_cast<size_t>(d->n) + 1, d->index.empty() ? static_cast<size_t>(d->size) : 0);
    while (wanted < 2 * entries) wanted *= 2;
    if (wanted == d->index.size()) return;
    d->index.assign(wanted, dictionary::IndexEntry());
    for (int32_t i = 0; i < d->n; ++i) d->index[IndexPlace(d, d->key[i], d->hash[i])] = {i, d->hash[i]};
}

int32_t FindEntry(const dictionary* d, std::string_view key) {
    if (d->index.empty()) return -1;
    return d->index[IndexPlace(d, key, FoldedKeyHash(key))].slot;
}

// dictionary_set with the key's length known; a null value makes the value
// absent.
void SetEntry(dictionary* d, std::string_view key, const std::string_view* value) {
    ReserveIndex(d);
    uint32_t hash = FoldedKeyHash(key);
    size_t place = IndexPlace(d, key, hash);
    if (int32_t i = d->index[place].slot; i >= 0) {
        // Assigned in place, so that the text's room is used again (assign
        // copes with a value taken from this very entry).
        if (!value)
            d->val[i].reset();
        else if (d->val[i])
            d->val[i]->assign(*value);
        else
            d->val[i].emplace(*value);
        return;
    }
    if (d->n == d->size) {
        d->size *= 2;
        d->val.resize(d->size);
        d->key.resize(d->size);
        d->hash.resize(d->size);
    }
    d->key[d->n] = key;
    if (value)
        d->val[d->n].emplace(*value);
    else
        d->val[d->n].reset();
    d->hash[d->n] = hash;
    d->index[place] = {d->n, hash};
    ++d->n;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr bool StandsForItself(byte b) { return b >= 0x21 && b <= 0x7F && b != '%' && b != '"'; }

// StandsForItself for every byte, looked up rather than tested.
struct PlainByteTable {
    bool plain[256];
    constexpr PlainByteTable() : plain() {
        for (int b = 0; b < 256; ++b) plain[b] = StandsForItself(static_cast<byte>(b));
    }
};
constexpr PlainByteTable cPlainBytes;

constexpr char cHexDigits[] = "0123456789ABCDEF";

// The reader takes a value of exactly two single quotes for the empty value,
// so that value is written with both quotes escaped to come back as itself.
constexpr char cTwoSingleQuotes[] = "''";
constexpr char cTwoSingleQuotesEscaped[] = "%27%27";

// EncodeToFileFormat appended to text: runs of bytes that stand for
// themselves are copied at once.
void AppendEncoded(std::string& text, std::string_view source) {
    if (source.empty()) {
        text += "\"\"";
        return;
    }
    if (source == cTwoSingleQuotes) {
        text += cTwoSingleQuotesEscaped;
        return;
    }
    // Written in place, a byte at a time, into room for the longest form:
    // the runs between escapes are a few bytes long (the words of a date),
    // shorter than a call to copy them.
    constexpr size_t cEscapeLength = 3;
    const size_t before = text.size();
    text.resize(before + cEscapeLength * source.size());
    char* to = text.data() + before;
    for (char c : source) {
        auto b = static_cast<byte>(c);
        if (cPlainBytes.plain[b]) {
            *to++ = c;
            continue;
        }
        to[0] = '%';
        to[1] = cHexDigits[b >> 4];
        to[2] = cHexDigits[b & 0x0F];
        to += cEscapeLength;
    }
    text.resize(static_cast<size_t>(to - text.data()));
}

// One key line: the name before the first "=" and the value text after it
// and its white space. The quoted form, "name = \"text\"...", gives the text
// between the quotes (a missing closing quote allowed) when at least one
// character stands between them; otherwise the rest of the line is the
// value. Returns false when the line is no key line.
bool SplitKeyLine(std::string_view line, std::string_view& name, std::string_view& value) {
    size_t equals = line.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    name = TrimRight(line.substr(0, equals));
    std::string_view rest = TrimLeft(line.substr(equals + 1));
    if (rest.size() >= 2 && rest[0] == '"' && rest[1] != '"') {
        std::string_view quoted = rest.substr(1);
        value = quoted.substr(0, quoted.find('"'));
    } else {
        value = rest;
    }
    return !value.empty();
}

// Where the lines being read go: the section of the table, or the section
// kept aside at that index.
struct ReadingPlace {
    std::string section;
    size_t aside = 0;
    bool isAside = false;
    // Room used again from line to line: the section's name and ":", then
    // the key's name (before the first section line, the empty section's);
    // and the decoded value.
    std::string key = ":";
    std::string decoded;
    // Whether the text holds a zero byte at all: only then is a line looked
    // through for one.
    bool mayHoldZero = true;
};

// The aside section of that name (first read case kept), made when new.
size_t AsideSectionNamed(std::vector<IniAsideSection>& aside, std::string_view name) {
    for (size_t i = 0; i < aside.size(); ++i)
        if (EqualIgnoringCase(aside[i].name, name)) return i;
    aside.push_back(IniAsideSection{std::string(name), {}});
    return aside.size() - 1;
}

void SetAsideKey(IniAsideSection& section, std::string_view name, std::string value) {
    for (auto& [known, stored] : section.keys) {
        if (!EqualIgnoringCase(known, name)) continue;
        stored = std::move(value);
        return;
    }
    section.keys.emplace_back(std::string(name), std::move(value));
}

// Where ini_parse puts what the lines hold: the new table.
struct NewTable {
    dictionary* d;
    void Section(std::string_view name) { SetEntry(d, name, nullptr); }
    void Key(std::string_view key, const std::string& value) {
        std::string_view text(value);
        SetEntry(d, key, &text);
    }
    std::vector<IniAsideSection>& Aside() { return d->aside; }
};

// Judges one line (without its line feed) and hands what it holds to the
// store (NewTable, or ini_merge_text's Merge).
template <class Store>
void ReadLine(Store& store, std::string_view line, ReadingPlace& place) {
    if (place.mayHoldZero) line = line.substr(0, line.find('\0'));
    line = TrimLeft(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[' && line.size() > 1 && line[1] != ']') {
        std::string_view inside = line.substr(1);
        std::string_view name = inside.substr(0, inside.find(']'));
        place.isAside = name.find(':') != std::string_view::npos;
        if (place.isAside) {
            place.aside = AsideSectionNamed(store.Aside(), name);
            return;
        }
        place.section = std::string(name);
        store.Section(place.section);
        place.key.assign(place.section).append(1, ':');
        return;
    }
    std::string_view name;
    std::string_view value;
    if (!SplitKeyLine(line, name, value)) return;
    // Trailing white space goes first, so that "" still means the empty
    // value on a line that ends in CR LF.
    value = TrimRight(value);
    if (value == "\"\"" || value == "''") value = {};
    std::string& decoded = place.decoded;
    if (!DecodeFromFileFormat(value, decoded)) return;
    if (place.isAside) {
        SetAsideKey(store.Aside()[place.aside], name, decoded);
        return;
    }
    size_t sectionPart = place.section.size() + 1;
    place.key.resize(sectionPart);
    place.key.append(name);
    store.Key(place.key, decoded);
}

// Hands every line of the text to the store.
template <class Store>
void ReadLines(Store& store, std::string_view rest) {
    ReadingPlace place;
    place.mayHoldZero = std::memchr(rest.data(), '\0', rest.size()) != nullptr;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ReadLine(store, line, place);
    }
}

// Where ini_merge_text puts what the lines hold: straight into the table.
// The file read back after another process's edit mostly holds the table's
// keys in the table's order, so the entry after the last one met is tried
// before the index.
class Merge {
public:
    explicit Merge(dictionary* table) : m_table(table), m_known(table->n, false) {}

    void Section(std::string_view name) {
        int32_t t = Find(name);
        if (t < 0)
            SetEntry(m_table, name, nullptr);
        else if (static_cast<size_t>(t) < m_known.size())
            m_known[t] = true;
    }
    void Key(std::string_view key, const std::string& value) {
        int32_t t = Find(key);
        if (t < 0) {
            std::string_view text(value);
            SetEntry(m_table, key, &text);
            return;
        }
        // Assigned in place, so that the text's room is used again.
        std::optional<std::string>& stored = m_table->val[t];
        if (stored)
            stored->assign(value);
        else
            stored.emplace(value);
        if (static_cast<size_t>(t) < m_known.size()) m_known[t] = true;
    }
    std::vector<IniAsideSection>& Aside() { return m_aside; }

    // The table's own keys the file did not have lose their values (its
    // sections stay as they are), and the file's aside sections replace the
    // table's.
    void Finish() {
        for (size_t e = 0; e < m_known.size(); ++e)
            if (!m_known[e] && !IsSectionKey(m_table->key[e])) m_table->val[e].reset();
        m_table->aside = std::move(m_aside);
    }

private:
    int32_t Find(std::string_view key) {
        int32_t t = m_next < m_table->n && SameKey(m_table->key[m_next], key) ? m_next : FindEntry(m_table, key);
        if (t >= 0) m_next = t + 1;
        return t;
    }

    dictionary* m_table;
    std::vector<bool> m_known;  // the table's entries from before the merge the file has
    std::vector<IniAsideSection> m_aside;
    int32_t m_next = 0;
};

// One "%-30s = %s\n" line: the name padded with spaces to 30 characters.
void AppendKeyLine(std::string& text, std::string_view name, const std::string& value) {
    constexpr size_t cNameColumn = 30;
    text += name;
    if (name.size() < cNameColumn) text.append(cNameColumn - name.size(), ' ');
    text += " = ";
    AppendEncoded(text, value);
    text += '\n';
}

// The aside sections that have keys, each as "\n[%s]\n" and its key lines.
void AppendAsideSections(std::string& text, const dictionary* d) {
    for (const IniAsideSection& section : d->aside) {
        if (section.keys.empty()) continue;
        text += "\n[" + section.name + "]\n";
        for (const auto& [name, value] : section.keys) AppendKeyLine(text, name, value);
    }
}

bool HasAsideKeys(const dictionary* d) {
    for (const IniAsideSection& section : d->aside)
        if (!section.keys.empty()) return true;
    return false;
}

}  // namespace

// ---- the table ------------------------------------------------------------

dictionary* dictionary_new(int32_t size) {
    auto* d = new dictionary;
    d->size = size < 1 ? cDefaultCapacity : size;
    d->val.resize(d->size);
    d->key.resize(d->size);
    d->hash.resize(d->size);
    return d;
}

void dictionary_del(dictionary* d) { delete d; }

uint32_t dictionary_hash(const char* key) {
    uint32_t h = 0;
    if (!key) return h;
    for (const char* p = key; *p; ++p) {
        // The folded byte is added as a signed char, as the file's first
        // writer did; only the in-memory table depends on it.
        auto c = static_cast<signed char>(Ascii::ToLowerCase(static_cast<byte>(*p)));
        h += static_cast<uint32_t>(static_cast<int32_t>(c));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

const char* dictionary_get(const dictionary* d, const char* key) {
    if (!d || !key) return nullptr;
    int32_t i = FindEntry(d, key);
    if (i < 0 || !d->val[i]) return nullptr;
    return d->val[i]->c_str();
}

void dictionary_set(dictionary* d, const char* key, const char* value) {
    if (!d || !key) return;
    std::string_view text = value ? std::string_view(value) : std::string_view();
    SetEntry(d, key, value ? &text : nullptr);
}

// ---- reading --------------------------------------------------------------

dictionary* ini_parse(ConstData text) {
    std::string_view rest(text.Chars(), text.Length());
    // Room for an entry a line from the start, so that a large file does not
    // grow the table and rebuild its index over and over; but not more than
    // one entry for every 16 bytes, so that a file of blank lines does not
    // make a table many times its size.
    constexpr size_t cBytesPerEntry = 16;
    size_t lines = static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
    size_t room = std::min(lines, rest.size() / cBytesPerEntry + 1);
    dictionary* d = dictionary_new(room > static_cast<size_t>(cDefaultCapacity) ? static_cast<int32_t>(room) : 0);
    NewTable store{d};
    ReadLines(store, rest);
    return d;
}

dictionary* ini_load(const FileLocation& path) {
    std::string text;
    if (!ini_read_text(path, text)) return nullptr;
    return ini_parse(ConstData(text));
}

namespace {

// The whole file into text, the path looked at again before it is opened
// unless the caller tells what it found there; false as for ini_load.
bool ReadWholeText(const FileLocation& path, std::string& text, const struct stat* lookedAt) {
    text.clear();
    try {
        // The whole file straight into the text, in reads of 32 KiB.
        std::optional<FileReadingPath> file;
        if (lookedAt)
            file.emplace(path, *lookedAt);
        else
            file.emplace(path);
        FileReader reader(*file, 0);
        uint64_t length = reader.LengthAtStart();
        // Only regular files are opened, and a text this table holds stays
        // below 4 GiB; past that no table rather than part of one.
        if (length >= UINT32_MAX) return false;
        text.resize(static_cast<size_t>(length));
        auto* start = reinterpret_cast<byte*>(text.data());
        constexpr size_t cReadSize = 32 * 1024;
        for (size_t at = 0; at < text.size(); at += cReadSize)
            reader >> Data(start + at, start + std::min(text.size(), at + cReadSize));
    } catch (const FileIOError&) {
        // A file that cannot be read whole gives no table rather than part
        // of one, so that a later save cannot drop what was not read; also
        // one that shrank while it was read (rewritten in place, an
        // EndOfFileError): what was read is only part of either version.
        return false;
    }
    return true;
}

}  // namespace

bool ini_read_text(const FileLocation& path, std::string& text) { return ReadWholeText(path, text, nullptr); }

bool ini_read_text(const FileLocation& path, std::string& text, const struct stat& lookedAt) {
    return ReadWholeText(path, text, &lookedAt);
}

void ini_freedict(dictionary* d) { dictionary_del(d); }

// ---- entries --------------------------------------------------------------

void ini_add_entry(dictionary* d, const char* section, const char* name, const char* value) {
    if (!d || !section) return;
    if (!name) {
        dictionary_set(d, section, nullptr);
        return;
    }
    std::string key = std::string(section) + ":" + name;
    dictionary_set(d, key.c_str(), value);
}

const char* ini_getstr(const dictionary* d, const char* key) { return dictionary_get(d, key); }

int ini_setstr(dictionary* d, const char* key, const char* value) {
    dictionary_set(d, key, value);
    return 0;
}

int ini_find_entry(const dictionary* d, const char* key) {
    if (!d || !key) return 0;
    return FindEntry(d, key) >= 0 ? 1 : 0;
}

// ---- sections -------------------------------------------------------------

int ini_getnsec(const dictionary* d) {
    if (!d) return -1;
    int count = 0;
    for (int32_t i = 0; i < d->n; ++i)
        if (IsSectionKey(d->key[i])) ++count;
    return count;
}

const char* ini_getsecname(const dictionary* d, int i) {
    if (!d || i < 0) return nullptr;
    for (int32_t e = 0; e < d->n; ++e) {
        if (!IsSectionKey(d->key[e])) continue;
        if (i-- == 0) return d->key[e].c_str();
    }
    return nullptr;
}

int ini_getnextsection(const dictionary* d, int handle) {
    if (!d || handle < -1) return -1;
    for (int32_t e = handle + 1; e < d->n; ++e)
        if (IsSectionKey(d->key[e])) return e;
    return -1;
}

int ini_getsecname_fromhandle(const dictionary* d, int handle, const char** out) {
    if (!d || !out || handle < 0 || handle >= d->n) return 0;
    *out = d->key[handle].c_str();
    return 1;
}

int ini_getnamedvalue(const dictionary* d, int handle, const char* name, const char** out) {
    if (!d || !name || !out || handle < 0 || handle >= d->n) return 0;
    for (int32_t e = handle + 1; e < d->n; ++e) {
        const std::string& key = d->key[e];
        size_t colon = key.find(':');
        if (colon == std::string::npos) return 0;
        if (!EqualIgnoringCase(std::string_view(key).substr(colon + 1), name)) continue;
        *out = d->val[e] ? d->val[e]->c_str() : nullptr;
        return 1;
    }
    return 0;
}

// ---- writing --------------------------------------------------------------

std::string ini_dump_text(const dictionary* d) {
    std::string text;
    if (!d) return text;
    // A table without section entries is written as whole keys, the plain
    // way; the first section entry is mostly the table's first entry.
    int32_t firstSection = 0;
    while (firstSection < d->n && !IsSectionKey(d->key[firstSection])) ++firstSection;
    if (firstSection == d->n) return ini_dump_text_plain(d);
    // The keys of each section as a chain through the table in table order,
    // from the section entry's first key to its last: a key's section is the
    // section entry that equals the text before its first ':' without regard
    // to case (section names hold no ':'), most often the one of the key
    // before.
    constexpr int32_t cNone = -1;
    std::vector<int32_t> first(d->n, cNone);
    std::vector<int32_t> last(d->n, cNone);
    std::vector<int32_t> next(d->n, cNone);
    size_t room = 1;
    int32_t section = cNone;
    int32_t latestSection = cNone;  // the last section entry met
    // Whether key is one of the section entry's: its text up to the first
    // ':' equals the section's name, which holds no ':'.
    auto isKeyOf = [d](const std::string& key, int32_t s) {
        if (s < 0) return false;
        const std::string& name = d->key[s];
        return key.size() > name.size() && key[name.size()] == ':' &&
               SameKey(std::string_view(key.data(), name.size()), name);
    };
    for (int32_t e = 0; e < d->n; ++e) {
        const std::string& key = d->key[e];
        if (!d->val[e]) {
            if (IsSectionKey(key)) latestSection = e;
            continue;
        }
        // The section entry met last first: in a table of many sections
        // with a few keys each, the key before mostly belongs to another
        // one, whose name differs only at its end. The table holds no two
        // sections whose names differ only in case, so at most one matches.
        if (isKeyOf(key, latestSection)) {
            section = latestSection;
        } else if (section != latestSection && isKeyOf(key, section)) {
        } else {
            size_t colon = key.find(':');
            // Section entries have no value; a value given to one is not
            // written.
            if (colon == std::string::npos) continue;
            section = FindEntry(d, std::string_view(key.data(), colon));
        }
        // Keys of a section the table has no entry for are not written.
        if (section < 0) continue;
        if (first[section] == cNone)
            first[section] = e;
        else
            next[last[section]] = e;
        last[section] = e;
        room += key.size() + d->val[e]->size() + 8;
    }
    text.reserve(room + room / 8);
    for (int32_t e = 0; e < d->n; ++e) {
        if (first[e] == cNone) continue;
        const std::string& name = d->key[e];
        text += "\n[";
        text += name;
        text += "]\n";
        for (int32_t k = first[e]; k != cNone; k = next[k])
            AppendKeyLine(text, std::string_view(d->key[k]).substr(name.size() + 1), *d->val[k]);
    }
    AppendAsideSections(text, d);
    text += "\n";
    return text;
}

std::string ini_dump_text_plain(const dictionary* d) {
    std::string text;
    if (!d) return text;
    if (ini_getnsec(d) == 0) {
        for (int32_t e = 0; e < d->n; ++e) {
            if (!d->val[e]) continue;
            // ":name" written whole would read back as "::name".
            std::string_view key = d->key[e];
            if (key.starts_with(':')) key.remove_prefix(1);
            text += std::string(key) + " = " + EncodeToFileFormat(*d->val[e]) + "\n";
        }
        if (!HasAsideKeys(d)) return text;
        AppendAsideSections(text, d);
        text += "\n";
        return text;
    }
    // The keys of each section, gathered from the whole table in table order;
    // section names hold no ':', so a key's section is the text before its
    // first ':'.
    std::map<std::string, std::vector<int32_t>> keysOfSection;
    for (int32_t e = 0; e < d->n; ++e) {
        const std::string& key = d->key[e];
        size_t colon = key.find(':');
        if (colon == std::string::npos || !d->val[e]) continue;
        keysOfSection[Lowered(std::string_view(key).substr(0, colon))].push_back(e);
    }
    // A section written twice in the table (only possible through keys that
    // differ in case, which the table never holds) would not be written twice.
    for (int32_t e = 0; e < d->n; ++e) {
        const std::string& section = d->key[e];
        if (!IsSectionKey(section)) continue;
        auto found = keysOfSection.find(Lowered(section));
        if (found == keysOfSection.end()) continue;
        text += "\n[" + section + "]\n";
        for (int32_t k : found->second)
            AppendKeyLine(text, std::string_view(d->key[k]).substr(section.size() + 1), *d->val[k]);
        keysOfSection.erase(found);
    }
    AppendAsideSections(text, d);
    text += "\n";
    return text;
}

// ---- merging --------------------------------------------------------------

void ini_merge_text(dictionary* table, ConstData text) {
    if (!table) return;
    Merge store(table);
    ReadLines(store, std::string_view(text.Chars(), text.Length()));
    store.Finish();
}

void ini_merge_file(dictionary* table, const dictionary* file) {
    if (!table || !file) return;
    for (int32_t e = 0; e < table->n; ++e) {
        if (table->key[e].find(':') == std::string::npos) continue;
        dictionary_set(table, table->key[e].c_str(), dictionary_get(file, table->key[e].c_str()));
    }
    for (int32_t e = 0; e < file->n; ++e) {
        if (ini_find_entry(table, file->key[e].c_str())) continue;
        dictionary_set(table, file->key[e].c_str(), file->val[e] ? file->val[e]->c_str() : nullptr);
    }
    table->aside = file->aside;
}

int ini_dump_ini(const dictionary* d, FILE* out) {
    if (!d || !out) return -1;
    std::string text = ini_dump_text(d);
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return -1;
    return std::fflush(out) == 0 ? 0 : -1;
}

// ---- escaping -------------------------------------------------------------

std::string EncodeToFileFormat(std::string_view source) {
    std::string escaped;
    escaped.reserve(source.size());
    AppendEncoded(escaped, source);
    return escaped;
}

bool DecodeFromFileFormat(std::string_view escaped, std::string& out) {
    // Written in place, a byte at a time: the runs between escapes are a few
    // bytes long (the words of a date), shorter than a call to copy them.
    // The decoded text is never longer than the escaped one.
    out.resize(escaped.size());
    char* const start = out.data();
    char* to = start;
    char* firstZero = nullptr;
    const char* at = escaped.data();
    const char* const end = at + escaped.size();
    bool good = true;
    while (at != end) {
        char c = *at;
        if (c == '%') {
            int high = end - at < 3 ? -1 : HexValue(at[1]);
            int low = high < 0 ? -1 : HexValue(at[2]);
            if (low < 0) {
                good = false;
                break;
            }
            c = static_cast<char>(high << 4 | low);
            at += 3;
        } else {
            ++at;
        }
        if (c == '\0' && !firstZero) firstZero = to;
        *to++ = c;
    }
    // Values are texts: a decoded zero byte ends the value.
    out.resize(static_cast<size_t>((firstZero ? firstZero : to) - start));
    return good;
}

bool EncodeToFileFormat(const char* source, char* destination, uint32_t size) {
    constexpr uint32_t cSmallestBuffer = 4;
    if (!source || !destination || size < cSmallestBuffer) return false;
    if (!*source) {
        std::memcpy(destination, "\"\"", 3);
        return true;
    }
    if (std::strcmp(source, cTwoSingleQuotes) == 0) {
        if (sizeof cTwoSingleQuotesEscaped > size - 3) return false;
        std::memcpy(destination, cTwoSingleQuotesEscaped, sizeof cTwoSingleQuotesEscaped);
        return true;
    }
    // The output stops once it reaches size - 3, where one more escape
    // (three bytes) and the NUL could no longer be sure to fit.
    uint32_t limit = size - 3;
    uint32_t at = 0;
    for (const char* s = source; *s && at < limit; ++s) {
        auto b = static_cast<byte>(*s);
        if (StandsForItself(b)) {
            destination[at++] = *s;
            continue;
        }
        destination[at++] = '%';
        destination[at++] = cHexDigits[b >> 4];
        destination[at++] = cHexDigits[b & 0x0F];
    }
    if (at >= limit) return false;
    destination[at] = '\0';
    return true;
}

bool DecodeFromFileFormat(const char* escaped, char* destination, uint32_t size) {
    if (!escaped || !destination || size == 0) return false;
    uint32_t at = 0;
    const char* s = escaped;
    while (*s && at < size - 1) {
        if (*s != '%') {
            destination[at++] = *s++;
            continue;
        }
        int high = HexValue(s[1]);
        int low = high < 0 ? -1 : HexValue(s[2]);
        if (high < 0 || low < 0) return false;
        destination[at++] = static_cast<char>(high << 4 | low);
        s += 3;
    }
    if (*s) return false;
    destination[at] = '\0';
    return true;
}

// ---- conveniences ---------------------------------------------------------

int ini_getint(const dictionary* d, const char* key, int notFound) {
    const char* value = dictionary_get(d, key);
    return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : notFound;
}

double ini_getdouble(const dictionary* d, const char* key, double notFound) {
    const char* value = dictionary_get(d, key);
    return value ? std::strtod(value, nullptr) : notFound;
}

bool ini_getboolean(const dictionary* d, const char* key, bool notFound) {
    const char* value = dictionary_get(d, key);
    if (!value) return notFound;
    if (std::strchr("1tTyY", value[0]) && value[0]) return true;
    if (std::strchr("0fFnN", value[0]) && value[0]) return false;
    return notFound;
}

char ini_getchar(const dictionary* d, const char* key, char notFound) {
    const char* value = dictionary_get(d, key);
    return value && *value ? value[0] : notFound;
}

int ini_setint(dictionary* d, const char* key, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return ini_setstr(d, key, text);
}

int ini_setdouble(dictionary* d, const char* key, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return ini_setstr(d, key, text);
}

void dictionary_dump(const dictionary* d, FILE* out) {
    if (!d || !out) return;
    for (int32_t e = 0; e < d->n; ++e) {
        if (d->val[e])
            std::fprintf(out, "[%s]=[%s]\n", d->key[e].c_str(), d->val[e]->c_str());
        else
            std::fprintf(out, "[%s]=UNDEF\n", d->key[e].c_str());
    }
}
