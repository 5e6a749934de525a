// ObjectFile: a program file from which one named section's bytes can be
// read (the version block of the agent's libraries); ELF is the one kind on
// this platform. An object is used once, by one thread: Open, then
// FindSection, which closes the file again. Every failure is ResourceError.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// Any failure to read a module's version block or one of its properties.
ZIV_EXCEPTION_CLASS(ResourceError, DebuggableException);

class ObjectFile {
public:
    virtual ~ObjectFile() = default;
    // Opens the file and reads what locates its sections; ResourceError when
    // it cannot be opened or is not of the kind.
    virtual void Open(const char* path) = 0;
    // The bytes of the first section of that name, owned by the object and
    // valid while it lives; the file is closed afterwards. ResourceError when
    // there is no such section, it is empty, or the file is damaged.
    virtual ConstData FindSection(const char* name) = 0;
};
