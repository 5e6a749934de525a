// The operator list of the action-site masthead on arbitrary bytes (the
// first byte chooses percent-decoding): every accepted operator has a
// sequence number from 1 to 2147483647 and non-empty required fields, the
// name look-up finds each by its database name, and a copy equals its source.
#include <cstdint>
#include <cstdlib>

#include "sites/operators/MastheadOperatorSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool decode = data[0] & 1;
    MastheadOperatorSet set;
    bool loaded = set.LoadMastheadOperatorSet(reinterpret_cast<const char*>(data + 1),
                                              static_cast<uint32_t>(size - 1), decode);
    if (!loaded && set.Count() != 0) std::abort();
    for (uint32_t i = 0; i < set.Count(); ++i) {
        const MastheadOperator& op = set.Operator(i);
        if (op.sequenceNumber == 0 || op.sequenceNumber > 2147483647u) std::abort();
        if (op.commonName.IsEmpty() || op.type.IsEmpty() || op.databaseName.IsEmpty()) std::abort();
        if (!set.ContainsOperator(op.databaseName.AsConstData())) std::abort();
    }
    MastheadOperatorSet copy;
    copy = set;
    if (!(copy == set)) std::abort();
    return 0;
}
