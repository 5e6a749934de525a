// The plain byte-writing interface: `writer << bytes` writes all of the
// bytes or throws. Every DataReceiver is a DataWriter whose write is its
// Receive. A writer belongs to whoever drives it, one thread at a time.
//
//   out << BigEndian<4>(length);   // the field's 4 bytes in one write
#pragma once

#include "foundation/bytes/ByteOrder.h"
#include "foundation/bytes/ConstData.h"

class DataWriter {
public:
    virtual ~DataWriter() = default;
    // Writes all of the bytes; what the implementation throws passes out.
    virtual DataWriter& operator<<(ConstData bytes) = 0;
};

// Encodes the field into its W bytes and hands them to the writer in one
// write, so a receiver downstream never sees a field split in two.
template <unsigned W, typename T, bool Big>
DataWriter& operator<<(DataWriter& out, ByteOrderRef<W, T, Big> field) {
    byte bytes[W];
    field.Encode(bytes);
    return out << ConstData(bytes, static_cast<uint32_t>(W));
}
