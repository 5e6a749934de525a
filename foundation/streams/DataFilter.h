// A buffer-to-buffer transform. The virtual operator() advances both cursors
// by what it consumed and produced; the base class moves bytes unchanged
// (DataFilter::copy is the process-wide identity filter). Filters that keep
// state add a non-virtual Flush(Buffer&), called by their owner after the
// last input. Subclasses that override operator() should write
// `using DataFilter::operator();` to keep the adapters visible.
#pragma once

#include "foundation/bytes/ConstData.h"

class DataFilter {
public:
    virtual ~DataFilter() = default;
    virtual void operator()(ConstBuffer& in, Buffer& out);

    // Adapters over cursors made on the spot; input the filter did not
    // consume is dropped.
    // Runs only when in is not empty and out has room; reports nothing.
    void operator()(ConstData in, Data out);
    // Runs only when out has room; advances in.
    void operator()(ConstBuffer& in, Data out);
    // Runs only when in is not empty; advances out.
    void operator()(ConstData in, Buffer& out);

    static DataFilter copy;
};
