// UTextReceiver<E>: the push-style text sink, the text counterpart of
// DataReceiver. A text arrives as one Start(encoding), any number of Receive
// calls (possibly empty) and one ReceiveEnd. The encoding value matters only
// for IANANamedTextEncoding, where it names the charset. The base class
// ignores everything. A receiver belongs to one thread at a time; what it or
// its downstream throws passes out, and ReceiveEnd is then not called.
#pragma once

#include "foundation/containers/ArrayOf.h"
#include "foundation/text/TextEncoding.h"

template <typename E>
class UTextReceiver {
public:
    using Unit = typename E::Unit;

    virtual ~UTextReceiver() = default;
    virtual void Start(const E& encoding) { (void)encoding; }
    virtual void Receive(ConstArrayOf<Unit> text) { (void)text; }
    virtual void ReceiveEnd() {}
};
