#include "actions/items/ReadActionGroup.h"

#include "actions/items/ActionGroupHeaderError.h"
#include "actions/items/ActionGroupHeadersComplete.h"
#include "actions/items/ActionGroupMaker.h"
#include "formats/mime/ReadMessageFile.h"

void ReadActionGroup(const FileLocation& file, const Range<uint32_t>& range, ActionGroupHeaderReceiver& headers) {
    ActionGroupMaker maker;
    try {
        ReadFile(file, maker(headers, LineReceiver::ignore), range.begin, range.end);
    } catch (const ActionGroupHeadersComplete&) {
        // The headers are all in; the body is not read.
        return;
    }
    throw ActionGroupHeaderError();
}
