/*
 * Tests a name as a single path component, and one with the difference prefix a second time
 * without it.
 */
#include "sites/filelists/IsAcceptableEntryName.h"

#include "foundation/bytes/Ascii.h"

namespace {

bool IsAcceptableComponent(ConstData name) {
    if (name.IsEmpty()) return false;
    if (name.Length() == 1 && name[0] == '.') return false;
    if (name.Length() == 2 && name[0] == '.' && name[1] == '.') return false;
    for (uint32_t i = 0; i < name.Length(); ++i) {
        if (name[i] == '/' || Ascii::Control().Contains(name[i])) return false;
    }
    return true;
}

}  // namespace

ConstData DifferenceEntryPrefix() { return ConstData("__dif_"); }

bool IsAcceptableEntryName(ConstData name) {
    if (!IsAcceptableComponent(name)) return false;
    if (!name.StartsWith(DifferenceEntryPrefix())) return true;
    // The remainder must stand on its own: "__dif_.." passes the first test but leaves "..", and
    // "__dif_" leaves nothing, so both are refused.
    return IsAcceptableComponent(name.From(DifferenceEntryPrefix().Length()));
}
