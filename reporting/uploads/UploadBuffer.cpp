#include "reporting/uploads/UploadBuffer.h"

#include "runtime/storage/StoragePath.h"

FileLocation UploadBufferDirectory() { return FileLocation(StoragePath::GetGlobalLocation(), cUploadBufferName); }
