// The relay-list reader on arbitrary bytes: a reply becomes host entries or
// is refused by one of the codec's classes. Names are never resolved here.
#include <cstdint>
#include <cstdlib>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "transport/relay/ServiceReply.h"

namespace {

class NeverInterrupts : public Interruptor {
public:
    void Check() const override {}
};

std::vector<IPAddress> ResolveNothing(ConstCString) { return {}; }
Instant FixedNow() { return Instant(1700000000ll * 1000000); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const ConstData reply(data, static_cast<uint32_t>(size));
    const NeverInterrupts interruptor;
    const HostNameResolver resolver{ResolveNothing, FixedNow};
    for (const char* service : {"_ziv._tcp.example.com", ""}) {
        try {
            std::vector<HostSelectorEntry> entries =
                MakeHostListFromServiceReply(service, "addr.example.com", reply, FixedNow(), interruptor, resolver);
            for (const HostSelectorEntry& entry : entries) {
                if (entry.ttlLimit == 0) abort();  // a limit of 0 is read as 1
            }
        } catch (const DebuggableException&) {
            // Malformed replies are refused by the codec's classes.
        } catch (const BadDNSReply&) {
            // Not a successful, complete response.
        }
    }
    return 0;
}
