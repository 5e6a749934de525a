// The upload buffer: the folder the archive manager moves finished archives
// into and the upload manager sends them from. It lies in the global data
// folder of the storage layout, so both sides find the same folder whatever
// the storage root is. Main thread only (the storage layout is).
#pragma once

#include "foundation/strings/FileLocation.h"

// The buffer's own name in the global data folder.
inline constexpr char cUploadBufferName[] = "Upload";
// The folder of the buffer that holds the files ready to upload (each named
// by the hexadecimal SHA-1 of its content; a leading '_' marks one still
// being moved in).
inline constexpr char cUploadReadyFolderName[] = "sha1";

// "Upload" in StoragePath::GetGlobalLocation(). Nothing is created below the
// global folder. Throws what GetGlobalLocation throws (UnsetStorageLocation
// before the storage root is set, the file exceptions of making the global
// folder).
FileLocation UploadBufferDirectory();
