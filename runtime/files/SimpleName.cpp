#include "runtime/files/SimpleName.h"

#include <cstring>

#include "foundation/strings/PathParts.h"

namespace {

Stringy NameWithoutExtension(const char* text) {
    if (!text) return Stringy();
    const char* name = SplitAtLastSlash(text).name.data();
    const char* dot = std::strrchr(name, '.');
    const char* end = dot ? dot : name + std::strlen(name);
    return Stringy(name, static_cast<uint32_t>(end - name));
}

}  // namespace

Stringy SimpleName::Make(const FileLocation& location) { return NameWithoutExtension(location.FullPathName()); }

Stringy SimpleName::Make(const Stringy& text) { return NameWithoutExtension(text.CString()); }
