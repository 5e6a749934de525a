/*
 * The adapters wrap spans in temporary cursors and end in the virtual two-cursor operator, so one
 * override serves them all.
 */
#include "foundation/streams/DataFilter.h"

DataFilter DataFilter::copy;

void DataFilter::operator()(ConstBuffer& in, Buffer& out) { out << in; }

void DataFilter::operator()(ConstData in, Data out) {
    if (in.IsEmpty() || out.IsEmpty()) return;
    ConstBuffer input(in);
    Buffer output(out);
    (*this)(input, output);
}

void DataFilter::operator()(ConstBuffer& in, Data out) {
    // Without room the filter is not called, so in does not move.
    if (out.IsEmpty()) return;
    Buffer output(out);
    (*this)(in, output);
}

void DataFilter::operator()(ConstData in, Buffer& out) {
    if (in.IsEmpty()) return;
    ConstBuffer input(in);
    (*this)(input, out);
}
