// Arbitrary bytes as the header of an action part, read by the action header
// reader through the MIME reader as the evaluators feed it (chunks of a size
// the first byte chooses, while the reader wants more), three times: every
// clause evaluated, group mode, first clause only. The clauses are evaluated
// by the built engine library (<build>/lib/libEngine.so) over a context that
// reads nothing and interrupts long work. Afterwards, however the reading
// ended, the current site and the origin item id are the ones from before,
// the clause count stays within its bounds and a false clause has stopped
// the reading.
#include <cstdint>
#include <new>
#include <string>

#include "actions/items/ActionData.h"
#include "actions/items/ActionFieldReceiver.h"
#include "actions/items/ActionParameterTable.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/OriginKestleID.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/url/URL.h"
#include "foundation/streams/LineMaker.h"
#include "fuzz/BuiltEngine.h"
#include "sites/SiteMapHolder.h"

namespace {

// One site an input's "site-context" may name.
const SiteMap* RegisterSite() {
    SiteMapHolder::AddSiteMapToList(
        new SiteMap(FileLocation("/fuzz/site"), Stringy("FuzzSite"), URL(ConstData("http://relay/site"))));
    return SiteMapHolder::SearchForSiteName(Stringy("FuzzSite"));
}

constexpr uint64_t cOuterOrigin = 5;

void ReadOnce(ConstData header, uint32_t chunk, bool testAllClauses, bool groupMode) {
    ActionData data;
    data.m_parameters = AutoPtr<ActionParameterTable>(new ActionParameterTable);
    ActionFieldReceiver receiver(data, testAllClauses, groupMode);
    try {
        MessageMaker messages(receiver);
        LineMaker lines(messages);
        lines.Start();
        for (uint32_t at = 0; at < header.Length() && receiver.KeepReading(); at += chunk) {
            const uint32_t end = header.Length() - at > chunk ? at + chunk : header.Length();
            lines.Receive(header.Sub(at, end));
        }
        lines.ReceiveEnd();
        if (data.m_bodyStart > header.Length() || data.m_itemEnd > header.Length()) __builtin_trap();
    } catch (const InspectorInterruption&) {
        // A clause that took too long: the caller gives up on this action.
    } catch (const ContentTypeParameterTooLong&) {
        // A content-type parameter longer than its buffer: the part is refused.
    }
    if (data.m_stateCode > ActionData::cMaxClauseCount) __builtin_trap();
    if (data.m_stateSet && receiver.KeepReading()) __builtin_trap();
    if (groupMode && (data.m_stateCode != 0 || data.m_stateSet)) __builtin_trap();
    if (!testAllClauses && data.m_stateCode > 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = LoadBuiltEngine();
    if (!bound) __builtin_trap();
    static BoundedContext context;
    static const SiteMap* outer = RegisterSite();
    AdviceListReceiver::context = &context;
    if (size == 0) return 0;
    const uint32_t chunk = 1 + data[0];
    const ConstData header(data + 1, static_cast<uint32_t>(size - 1));

    const bool modes[][2] = {{true, false}, {false, true}, {false, false}};
    for (const auto& mode : modes) {
        context.Restart();
        SiteMapHolder::SetCurrentSite(outer);
        OriginKestleID::m_originKestleID = cOuterOrigin;
        ReadOnce(header, chunk, mode[0], mode[1]);
        if (SiteMapHolder::CurrentSite() != outer || OriginKestleID::m_originKestleID != cOuterOrigin)
            __builtin_trap();
    }
    return 0;
}
