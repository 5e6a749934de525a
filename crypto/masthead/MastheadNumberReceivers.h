// The DataReceivers of the masthead's number-like header values. Each is
// bound to its target by its call operator and writes it at ReceiveEnd, so
// a value split into any pieces reads the same. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/time/TimeInterval.h"
#include "crypto/masthead/MastheadHeaderSet.h"

// Decimal digits with blanks (space, tab) skipped anywhere. Any other byte,
// or a value beyond 32 bits, makes the value invalid; an invalid or
// digit-less value leaves the target unchanged.
class MastheadIntegerReceiver : public DataReceiver {
public:
    DataReceiver& operator()(uint32_t& target) {
        m_target = &target;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

    // The value read so far, and whether it is usable.
    bool Valid() const { return m_valid && m_digits; }
    uint32_t Value() const { return static_cast<uint32_t>(m_value); }

private:
    uint32_t* m_target = nullptr;
    uint64_t m_value = 0;
    bool m_valid = true;
    bool m_digits = false;
};

// A period word, lower-cased and cut at 16 bytes, looked up in the table
// ("day", "eight hours", "fifteen minutes", "half day", "half hour", "hour",
// "month" (30 days), "two days", "two months" (60 days), "two weeks",
// "week"); a word not in the table gives one day.
class MastheadPeriodMaker : public DataReceiver {
public:
    static constexpr uint32_t cWordCapacity = 16;

    DataReceiver& operator()(TimeInterval& target) {
        m_target = &target;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

    // The seconds of a lower-case word, or one day's for an unknown word.
    static uint32_t PeriodSeconds(ConstData word);

private:
    TimeInterval* m_target = nullptr;
    byte m_word[cWordCapacity] = {};
    uint32_t m_length = 0;
};

// "x-kestle-site-masthead-version" against the reference: a valid value
// equal to it sets cEqual; otherwise, only while the target is still cNone,
// lower sets cLower and higher cHigher. An invalid value changes nothing.
class VersionComparisonMaker : public DataReceiver {
public:
    DataReceiver& operator()(unsigned long referenceVersion, VersionComparison& target) {
        m_reference = referenceVersion;
        m_target = &target;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    unsigned long m_reference = 0;
    VersionComparison* m_target = nullptr;
    uint32_t m_value = 0;
    MastheadIntegerReceiver m_integer;
};
