// A receiver that fills a caller's Buffer through a DataFilter (usually
// DataFilter::copy): Start rewinds the buffer, Receive writes what fits and
// silently drops the rest, ReceiveEnd unbinds buffer and filter. The filled
// bytes are the buffer's Used() part. Buffer and filter belong to the caller
// and must outlive the binding; one thread at a time.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataFilter.h"
#include "foundation/streams/DataReceiver.h"

class BufferFiller : public DataReceiver {
public:
    BufferFiller() = default;
    explicit BufferFiller(Buffer& buffer, DataFilter& filter = DataFilter::copy)
        : m_buffer(&buffer), m_filter(&filter) {}

    // Binds the buffer and the filter and returns the filler.
    DataReceiver& operator()(Buffer& buffer, DataFilter& filter = DataFilter::copy) {
        m_buffer = &buffer;
        m_filter = &filter;
        return *this;
    }

    Buffer* GetBuffer() const { return m_buffer; }
    DataFilter* GetFilter() const { return m_filter; }

    using DataReceiver::Receive;
    // Rewinds the buffer so that it is filled from its start again.
    void Start() override;
    // Runs the filter over the data into the buffer's room; what does not fit
    // is dropped. An unbound filler drops everything.
    void Receive(ConstData data) override;
    // Clears both bindings; bind again before further use.
    void ReceiveEnd() override;

private:
    Buffer* m_buffer = nullptr;
    DataFilter* m_filter = nullptr;
};
