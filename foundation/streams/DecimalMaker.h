// The decimal number reader behind IntegerMaker (32 bits) and Uint64Maker
// (64 bits): a terminal receiver that reads the decimal number in the received
// bytes into a caller's unsigned variable of type T. Digits may arrive split
// across any number of chunks, spaces and tabs are skipped wherever they
// stand. Only a well formed number that fits T reaches the target, at
// ReceiveEnd; a malformed, empty or too large one leaves the target unchanged
// (that is how the failure is reported: nothing is thrown). One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"

template <typename T>
class DecimalMaker : public DataReceiver {
public:
    DecimalMaker() = default;
    explicit DecimalMaker(T& target) : m_target(&target) {}

    // Sets the target and returns the maker.
    DataReceiver& operator()(T& target) {
        m_target = &target;
        return *this;
    }
    // Clears the target and returns the maker.
    DataReceiver& operator()() {
        m_target = nullptr;
        return *this;
    }

    bool SawDigit() const { return m_sawDigit; }
    bool Failed() const { return m_failed; }
    T Value() const { return m_value; }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Stores the value when there is a target, a digit was seen and nothing failed.
    void ReceiveEnd() override;

private:
    bool m_sawDigit = false;
    bool m_failed = false;
    T m_value = 0;
    T* m_target = nullptr;
};

// The two widths in use; their code is in DecimalMaker.cpp.
extern template class DecimalMaker<uint32_t>;
extern template class DecimalMaker<uint64_t>;
