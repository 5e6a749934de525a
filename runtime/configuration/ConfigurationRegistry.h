// Registry-style access to the configuration file. A section name is a key
// path ("Software\Tavrel\VornixClient\GlobalOptions") and a key inside it a
// value name. The process holds one table of the client configuration file
// (named by the environment variable ZIVClientConfigPath) and, optionally,
// one of the relay configuration file (ZIVRelayConfigPath), which serves as
// the fallback for reads and is never written.
//
// Every operation here holds the one recursive configuration lock for its
// whole duration, reloads included; any thread may call them. The text views
// handed out point into a table and are valid only while the caller holds
// ConfigurationLock(): a reload frees the tables and a write replaces texts.
//
// Saving rewrites the whole client file: under a record lock on the side file
// (the client path followed by ".lock"), so that processes sharing the file
// take turns (waited for at most SideFileLockWait(); a save that waits longer
// fails, writing "Could not lock config file '<side file>':
// ConfigurationLockTimeoutError\n" to standard error), the file is looked at
// first and, when it changed since this process last read or wrote it
// (modification time with nanoseconds, size, file identity), its contents are
// merged into the table before the change is applied (a dated change is
// compared with the date as it then stands, SetRegValuesIf); the table is
// then written to the client path followed by ".tmp", which gets the mode and
// owner of the file it replaces (0600 when there is none; where the owner
// cannot be kept, the group still is), flushed to the disk and renamed over
// the client path. Anything but a regular file at the client path is refused
// ("Config file '<path>' is not a regular file\n" on standard error at the
// load).
//
// The leading root-key argument of every operation has no effect (all
// callers pass 0).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/bytes/ConstData.h"
#include "runtime/threads/AccessLock.h"

// The environment variables naming the two files.
inline constexpr char cClientConfigPathVariable[] = "ZIVClientConfigPath";
inline constexpr char cRelayConfigPathVariable[] = "ZIVRelayConfigPath";

// The configuration lock, for callers that keep a view over several calls.
AccessLock& ConfigurationLock();

// How long a save waits for another process's lock on the side file. While
// it waits it holds the configuration lock, so every settings access of this
// process waits too: a stopped peer must not stop the agent.
inline constexpr std::chrono::milliseconds cDefaultSideFileLockWait{10000};
std::chrono::milliseconds SideFileLockWait();
// For tests: another wait while the guard lives, the one before restored
// when it goes. Single-threaded: set-up and tear-down of a test.
class SideFileLockWaitOverride {
public:
    explicit SideFileLockWaitOverride(std::chrono::milliseconds wait);
    ~SideFileLockWaitOverride();
    SideFileLockWaitOverride(const SideFileLockWaitOverride&) = delete;
    SideFileLockWaitOverride& operator=(const SideFileLockWaitOverride&) = delete;

private:
    std::chrono::milliseconds m_saved;
};

// Loads the tables, or reloads both when either file changed since it was
// last loaded (modification time, size or file identity). With no client
// file, the client path followed by ".default" is copied there when it
// exists ("No default config file found\n" on standard error otherwise,
// "Error copying default config file\n" when the copy fails), and an empty
// client file (mode 0600) is made when there is still none ("Could not open
// config file '<path>': <system error text>\n" when that fails; the tables
// stay as they were). With ZIVClientConfigPath unset it writes
// "ZIVClientConfigPath must be set\n" to standard error and changes nothing.
// A client file that could not be read is tried again at the next call.
void ReparseConfigFile();

// Every operation below first loads the tables when no load was attempted
// yet; an operation that finds no client table fails without effect.

// A view of the value in the client table, or else in the relay table (a
// removed client value lets the relay's show through).
bool GetRegString(int32_t root, const char* path, const char* name, const char*& value);
// With a null buffer: true and *size = length + 1. With a buffer: true, the
// text and its NUL copied and *size = length when the length is below *size;
// false when the value is missing, size is null or the text does not fit.
bool GetRegString(int32_t root, const char* path, const char* name, char* buffer, uint32_t* size);
// True when the value exists; the number by the 32-bit strtoul rule in base
// 10 (leading white space and a sign allowed, conversion stops at the first
// other character, no digits give 0, too large a value gives 0xFFFFFFFF).
bool GetRegUint32(int32_t root, const char* path, const char* name, uint32_t& value);
// True when the value exists; the number by the atoll rule (clamped).
bool GetRegInt64(int32_t root, const char* path, const char* name, int64_t& value);
// True when the value exists and is a non-empty run of decimal digits that
// fits 64 bits; value is unchanged otherwise.
bool GetRegUint64(int32_t root, const char* path, const char* name, uint64_t& value);

// Sets the value in the client table and saves the client file; true when
// the file was saved. A failed save leaves the table changed and the old file
// whole. A path that IsSafeSectionPath refuses or a name that
// IsSafeValueName refuses (runtime/SettingName.h) is not written at all
// (false, table unchanged). A zero byte in the text ends the value there.
bool SetRegString(int32_t root, const char* path, const char* name, const char* text);
bool SetRegString(int32_t root, const char* path, const char* name, ConstData text);
// The decimal text of the number; the flag has no effect.
bool SetRegUint32(int32_t root, const char* path, const char* name, uint32_t value, bool flag);
bool SetRegInt64(int32_t root, const char* path, const char* name, int64_t value);
bool SetRegUint64(int32_t root, const char* path, const char* name, uint64_t value);
// Removes the value and saves the client file (reads then fall through to
// the relay table); true when the file was saved.
bool DeleteRegString(int32_t root, const char* path, const char* name);

// One change of SetRegValuesIf: the value name and its new text (null
// removes the value).
struct RegValueChange {
    const char* name;
    const char* text;
};
// Makes the changes to one section in one save, provided that accept, asked
// with the value of conditionName in that section (client table, else relay
// table; null when neither has it) as it stands after the others' saves
// were merged in, under the side-file lock, agrees. When it does not, nothing
// is changed or saved, refused is set and the result is false; otherwise
// refused is cleared and the result is that of SetRegString. What accept
// throws passes on, nothing changed.
bool SetRegValuesIf(int32_t root, const char* path, std::span<const RegValueChange> changes,
                    const char* conditionName, const std::function<bool(const char*)>& accept, bool& refused);
// True when the client table, or else the relay table, has an entry with
// that key (a path, or a path, ":" and a name; removed values count).
bool RegKeyExists(int32_t root, const char* key);

// Section enumeration: start with handle -1; each call gives the next
// section of the client table, and once those are done the next section of
// the relay table that the client table does not have, and moves the handle
// there; false when there is none. Writes made while enumerating only update
// or append entries, so the handle stays valid (a reload does not keep it).
bool GetRegNextSectionName(int32_t root, int32_t& handle, const char*& name);
// The value of name in the section at the handle: for a section of the
// client table its value there, or else the relay table's value of the same
// section and name; for a section only the relay has, the relay's. False
// when there is none.
bool GetRegSectionValue(int32_t root, int32_t handle, const char* name, const char*& value);

// For tests: drops both tables and forgets that a load was attempted, so the
// next operation loads from the files the environment names then.
void ResetConfigurationForTesting();
