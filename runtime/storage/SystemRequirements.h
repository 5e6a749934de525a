// The start-up access test behind the agent's minimum system requirements:
// the agent must be able to make its data directory and to create, open and
// write today's log file and the data file of every site. A refused access
// anywhere fails the test; any other file trouble does not (it is met and
// reported where it matters later); an allocation failure passes on. Main
// thread only.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileType.h"

// Runs the access test; when it fails, writes the event
// EMsg::HasRequiredPermissions and returns false. Start-up stops when false.
bool HasMinimumSystemRequirements();

// The access test alone: true when it passes.
bool PassesAccessTest();

// One file of a kind: an empty location passes; an existing file must open
// for reading and for writing; a missing one must be made (and is deleted
// again). Only a refused access (EACCES, FilePermissionError) fails.
bool PassesFileAccessTest(const FileLocation& file, FileType type);
