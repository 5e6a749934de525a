// The configuration file engine: an INI text read into an in-memory string
// table (the dictionary), lookups by section and key, section enumeration,
// and the table written back as INI text. Values are stored in the file
// escaped ("%" and two upper-case hexadecimal digits for every byte that is
// not plain printable ASCII), so white space, quotes and high bytes read back
// unchanged. Lines and values have no length limit.
//
// The table owns copies of all its texts. Nothing here takes a lock: one
// thread at a time per table (the registry layer serialises every call).
//
// Table keys: a section entry's key is the section name (no ':') and it never
// has a value; a key entry's key is section, ":" and name. Keys compare
// without regard to ASCII letter case and keep the case of their first
// insertion; entries keep the order of their first insertion and are never
// removed (a removed key keeps its entry with an absent value).
//
// A hand-written section whose name holds ':' could not be told from a key
// ("[a:b]" would be key b of section a): it and its keys are kept aside, as
// they were read, out of the table. No look-up sees them and they touch no
// entry; the writer puts them back after the other sections.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"

struct stat;

// A section kept aside: its name as first read, its keys in the order of
// their first line (names compared without regard to ASCII letter case), each
// with its last decoded value.
struct IniAsideSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct dictionary {
    int32_t n = 0;     // entries in use, slots 0 to n - 1
    int32_t size = 0;  // capacity of the three arrays, in entries
    std::vector<std::optional<std::string>> val;  // absent: section entry or removed key
    std::vector<std::string> key;
    std::vector<uint32_t> hash;  // of the folded key, for the index (not dictionary_hash)
    // The slots by key, so that a look-up does not scan the table: an open
    // table of slot numbers (-1 for a free place) with their keys' hashes,
    // probed from the key's place onwards, a power of two long and at most
    // half full. Entries are never removed, so it only grows; dictionary_set
    // keeps it.
    struct IndexEntry {
        int32_t slot = -1;
        uint32_t hash = 0;
    };
    std::vector<IndexEntry> index;
    std::vector<IniAsideSection> aside;  // in the order of their first line
};

// ---- the table ------------------------------------------------------------
// A new empty table with room for size entries; a size below 1 means 128.
dictionary* dictionary_new(int32_t size);
// Frees the table and its texts; null does nothing.
void dictionary_del(dictionary* d);

// The owner of a table from the moment it is made: frees it (dictionary_del)
// when it goes, so no function frees by hand on each of its exits.
struct DictionaryDeleter {
    void operator()(dictionary* d) const { dictionary_del(d); }
};
using OwnedDictionary = std::unique_ptr<dictionary, DictionaryDeleter>;
// The one-at-a-time hash of the key with ASCII letters folded to lower case;
// the empty key (and null) hash to 0.
uint32_t dictionary_hash(const char* key);
// The value of the entry whose key equals key without regard to case; null
// when there is none, for a section entry and for a removed key. The text
// stays valid until the entry is set again or the table is freed.
const char* dictionary_get(const dictionary* d, const char* key);
// Updates the matching entry (its key keeps its stored letter case) or
// appends one, doubling the capacity when it is full; a null value makes the
// value absent. A null table or key does nothing.
void dictionary_set(dictionary* d, const char* key, const char* value);

// ---- reading --------------------------------------------------------------
// A new table holding the file; null, and no exception, when the file cannot
// be opened or read whole (also when it shrinks while it is read).
dictionary* ini_load(const FileLocation& path);
// A new table holding the INI text (the reading rules of ini_load).
dictionary* ini_parse(ConstData text);
// The whole file into text; false, and no exception, as for ini_load.
bool ini_read_text(const FileLocation& path, std::string& text);
// The same for a path the caller looked at just now (lookedAt: what stat
// told of it), which is not looked at again before it is opened.
bool ini_read_text(const FileLocation& path, std::string& text, const struct stat& lookedAt);
// The same as dictionary_del.
void ini_freedict(dictionary* d);

// ---- entries --------------------------------------------------------------
// Sets section:name to value, or without a name the section entry (key =
// section, no value; an existing entry keeps its place). Null table or
// section does nothing.
void ini_add_entry(dictionary* d, const char* section, const char* name, const char* value);
// The same as dictionary_get.
const char* ini_getstr(const dictionary* d, const char* key);
// The same as dictionary_set; always 0.
int ini_setstr(dictionary* d, const char* key, const char* value);
// 1 when an entry with that key exists (section entries and removed keys
// included), else 0.
int ini_find_entry(const dictionary* d, const char* key);

// ---- sections -------------------------------------------------------------
// The number of section entries; -1 for a null table.
int ini_getnsec(const dictionary* d);
// The name of the i-th section entry in table order; null when i is negative
// or there are not more than i sections.
const char* ini_getsecname(const dictionary* d, int i);
// The index of the first section entry after handle (-1 to start); -1 when
// there is none, for a null table and for a handle below -1.
int ini_getnextsection(const dictionary* d, int handle);
// Stores the key of the entry at handle in out and returns 1; 0 when the
// handle is outside 0 to n - 1 or out is null.
int ini_getsecname_fromhandle(const dictionary* d, int handle, const char** out);
// Among the entries after the section entry at handle, up to the next section
// entry: 1 with the value (null for a removed key) of the first whose name
// (the text after its first ':') equals name without regard to case; else 0.
int ini_getnamedvalue(const dictionary* d, int handle, const char* name, const char** out);

// ---- writing --------------------------------------------------------------
// The file form of the table: for each section entry that has at least one
// key with a value, "\n[%s]\n" and one "%-30s = %s\n" line per key (keys of
// the section gathered from the whole table, in table order), then a final
// "\n". A table without section entries is written as "%s = %s\n" lines of
// the whole keys, a key of the empty section by its name alone (so that it
// reads back as itself). Removed keys, sections without keys and keys of the
// empty section (before the first section line) once there are sections are
// left out. The sections kept aside that have keys follow in the same form,
// with the final "\n".
std::string ini_dump_text(const dictionary* d);
// The same text, by the straightforward writer (the sections' keys gathered
// in an ordered map): the oracle the faster ini_dump_text is tested against.
std::string ini_dump_text_plain(const dictionary* d);
// Writes ini_dump_text to the stream; 0 on success, -1 when the table or the
// stream is null or a write fails (what was written stays in the stream).
int ini_dump_ini(const dictionary* d, FILE* out);

// ---- merging --------------------------------------------------------------
// Brings a file's table into table (the file read again after another
// process's edit) without moving any entry, so that enumeration handles stay
// valid: every key entry takes the file's value (absent when the file no
// longer has it), entries only the file has are appended in its order, and
// the file's sections kept aside replace the table's. A null table or file
// does nothing.
void ini_merge_file(dictionary* table, const dictionary* file);
// The same as ini_merge_file of ini_parse(text), read straight into the
// table without a table of the file (the faster way; ini_merge_file is its
// oracle). A null table does nothing.
void ini_merge_text(dictionary* table, ConstData text);

// ---- escaping -------------------------------------------------------------
// Bytes 0x21 to 0x7F stand for themselves except '%' and '"'; every other
// byte becomes "%XX" in upper case; the empty text is written as "\"\"", and
// the text of two single quotes as "%27%27" (the reader would take "''" for
// the empty value).
std::string EncodeToFileFormat(std::string_view source);
// Every "%" followed by two hexadecimal digits (either case) is that byte,
// every other byte itself; false (out unspecified) for a "%" without two
// digits. A decoded zero byte ends the value there.
bool DecodeFromFileFormat(std::string_view escaped, std::string& out);
// The buffer forms: the text and a NUL into a buffer of size bytes; false
// when it does not fit (at most size - 4 escaped bytes fit for encoding, and
// size - 1 decoded ones), on a bad escape, for a null argument or size 0.
bool EncodeToFileFormat(const char* source, char* destination, uint32_t size);
bool DecodeFromFileFormat(const char* escaped, char* destination, uint32_t size);

// ---- conveniences nothing in the agent calls ---------------------------------
// A missing value gives the default in each reader.
// Decimal conversion (strtol rule).
int ini_getint(const dictionary* d, const char* key, int notFound);
double ini_getdouble(const dictionary* d, const char* key, double notFound);
// True for a first character of "1tTyY", false for "0fFnN", else the default.
bool ini_getboolean(const dictionary* d, const char* key, bool notFound);
// The first character of the value; the default for a missing or empty one.
char ini_getchar(const dictionary* d, const char* key, char notFound);
// Writes "%d" / "%g" texts.
int ini_setint(dictionary* d, const char* key, int value);
int ini_setdouble(dictionary* d, const char* key, double value);
// Every entry as "[%s]=[%s]\n", or "[%s]=UNDEF\n" without a value.
void dictionary_dump(const dictionary* d, FILE* out);
