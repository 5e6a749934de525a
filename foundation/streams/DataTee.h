// DataTee<N>: a DataReceiver that hands Start, every Receive and ReceiveEnd
// to N sinks, in order. The sinks belong to the caller; a sink left unbound
// is DataReceiver::ignore. What a sink throws passes out, and the sinks after
// it do not see that call. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"

template <uint32_t N>
class DataTee : public DataReceiver {
    static_assert(N >= 1, "a tee feeds at least one sink");

public:
    DataTee() {
        for (DataReceiver*& sink : m_sinks) sink = &DataReceiver::ignore;
    }

    // Binds the sinks (exactly N) and returns the tee.
    template <typename... Sinks>
    DataReceiver& operator()(Sinks&... sinks) {
        static_assert(sizeof...(Sinks) == N, "one receiver per sink");
        uint32_t i = 0;
        ((m_sinks[i++] = &static_cast<DataReceiver&>(sinks)), ...);
        return *this;
    }
    DataReceiver& Sink(uint32_t i) const { return *m_sinks[i]; }

    using DataReceiver::Receive;
    void Start() override {
        for (DataReceiver* sink : m_sinks) sink->Start();
    }
    void Receive(ConstData data) override {
        for (DataReceiver* sink : m_sinks) sink->Receive(data);
    }
    void ReceiveEnd() override {
        for (DataReceiver* sink : m_sinks) sink->ReceiveEnd();
    }

private:
    DataReceiver* m_sinks[N];
};
