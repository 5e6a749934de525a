#include "crypto/masthead/MastheadNumberReceivers.h"

#include <algorithm>
#include <array>

#include "foundation/bytes/Ascii.h"

namespace {

constexpr uint64_t cMaxUint32 = 0xFFFFFFFFu;
constexpr uint32_t cOneDaySeconds = 86400;

struct PeriodWord {
    const char* word;
    uint32_t seconds;
};

// Sorted by word, searched by bisection.
constexpr std::array<PeriodWord, 11> cPeriodWords = {{
    {"day", 86400},
    {"eight hours", 28800},
    {"fifteen minutes", 900},
    {"half day", 43200},
    {"half hour", 1800},
    {"hour", 3600},
    {"month", 2592000},       // 30 days
    {"two days", 172800},
    {"two months", 5184000},  // 60 days
    {"two weeks", 1209600},
    {"week", 604800},
}};

}  // namespace

void MastheadIntegerReceiver::Start() {
    m_value = 0;
    m_valid = true;
    m_digits = false;
}

void MastheadIntegerReceiver::Receive(ConstData data) {
    for (uint32_t i = 0; i < data.Length() && m_valid; ++i) {
        const byte b = data[i];
        if (b == ' ' || b == '\t') continue;
        if (b < '0' || b > '9') {
            m_valid = false;
            break;
        }
        m_value = m_value * 10 + (b - '0');
        m_digits = true;
        if (m_value > cMaxUint32) m_valid = false;
    }
}

void MastheadIntegerReceiver::ReceiveEnd() {
    if (m_target && Valid()) *m_target = Value();
}

void MastheadPeriodMaker::Start() { m_length = 0; }

void MastheadPeriodMaker::Receive(ConstData data) {
    const uint32_t room = cWordCapacity - m_length;
    const uint32_t count = std::min(room, data.Length());
    Ascii::LowerCase(data.Sub(0, count), Data(m_word + m_length, count));
    m_length += count;
}

void MastheadPeriodMaker::ReceiveEnd() {
    if (!m_target) return;
    *m_target = TimeInterval::Seconds(PeriodSeconds(ConstData(m_word, m_length)));
}

uint32_t MastheadPeriodMaker::PeriodSeconds(ConstData word) {
    const auto found = std::lower_bound(cPeriodWords.begin(), cPeriodWords.end(), word,
                                        [](const PeriodWord& entry, ConstData key) { return ConstData(entry.word) < key; });
    if (found == cPeriodWords.end() || ConstData(found->word) != word) return cOneDaySeconds;
    return found->seconds;
}

void VersionComparisonMaker::Start() {
    m_value = 0;
    m_integer(m_value).Start();
}

void VersionComparisonMaker::Receive(ConstData data) { m_integer.Receive(data); }

void VersionComparisonMaker::ReceiveEnd() {
    if (!m_target || !m_integer.Valid()) return;
    const unsigned long value = m_integer.Value();
    if (value == m_reference) {
        *m_target = VersionComparison::cEqual;
        return;
    }
    if (*m_target != VersionComparison::cNone) return;
    *m_target = value < m_reference ? VersionComparison::cLower : VersionComparison::cHigher;
}
