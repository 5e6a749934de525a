// A terminal receiver that reads the decimal number in the received bytes
// into a caller's 64-bit variable: digits may arrive split across any number
// of chunks, spaces and tabs are skipped wherever they stand. Only a well
// formed number that fits 64 bits reaches the target, at ReceiveEnd; a
// malformed, empty or too large one leaves the target unchanged (that is how
// the failure is reported: nothing is thrown). One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/DataReceiver.h"

class Uint64Maker : public DataReceiver {
public:
    Uint64Maker() = default;
    explicit Uint64Maker(uint64_t& target) : m_target(&target) {}

    // Sets the target and returns the maker.
    DataReceiver& operator()(uint64_t& target) {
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
    uint64_t Value() const { return m_value; }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Stores the value when there is a target, a digit was seen and nothing failed.
    void ReceiveEnd() override;

private:
    bool m_sawDigit = false;
    bool m_failed = false;
    uint64_t m_value = 0;
    uint64_t* m_target = nullptr;
};
