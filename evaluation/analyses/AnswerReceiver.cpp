#include "evaluation/analyses/AnswerReceiver.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsDigit(byte c) { return c >= '0' && c <= '9'; }

}  // namespace

AnswerReceiver::AnswerReceiver(LineReceiver& output, uint64_t key) : m_output(output), m_key(key) {
    m_keyLength = static_cast<uint32_t>(std::snprintf(m_keyText, sizeof m_keyText, "%llu",
                                                      static_cast<unsigned long long>(key)));
}

void AnswerReceiver::Start(uint32_t position) {
    m_lastSeek = position;
    m_collected = 0;
    m_state = LineState::Collecting;
}

void AnswerReceiver::Receive(ConstData text) {
    while (!text.IsEmpty()) {
        if (m_state == LineState::Copying) {
            m_output.Receive(text);
            return;
        }
        if (m_state == LineState::Skipping) return;
        // Collecting: up to the window's end or the first ":".
        uint32_t take = 0;
        bool sawColon = false;
        while (take < text.Length() && m_collected + take < cWindow) {
            if (text[take++] == ':') {
                sawColon = true;
                break;
            }
        }
        std::memcpy(m_window + m_collected, text.Start(), take);
        m_collected += take;
        text = text.From(take);
        if (sawColon || m_collected == cWindow) Judge();
    }
}

void AnswerReceiver::Judge() {
    const bool ownKey = m_collected > m_keyLength && std::memcmp(m_window, m_keyText, m_keyLength) == 0 &&
                        !IsDigit(m_window[m_keyLength]);
    if (ownKey) {
        m_state = LineState::Copying;
        m_output.Receive(ConstData(m_window, m_collected));
        return;
    }
    uint32_t digits = 0;
    uint64_t number = 0;
    bool huge = false;
    for (; digits < m_collected && IsDigit(m_window[digits]); ++digits) {
        const uint64_t digit = m_window[digits] - '0';
        if (number > (UINT64_MAX - digit) / 10) huge = true;
        number = number * 10 + digit;
    }
    if (digits > 0 && (huge || number >= m_key)) throw NoMoreAnswers();
    m_state = LineState::Skipping;
}

void AnswerReceiver::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (m_state == LineState::Collecting) Judge();
    if (m_state == LineState::Copying) m_output.ReceiveLineBreak(lineBreak);
    m_lastSeek = lineBreak.end;
    m_collected = 0;
    m_state = LineState::Collecting;
}

void AnswerReceiver::ReceiveEnd(uint32_t position) {
    if (m_state == LineState::Collecting && m_collected > 0) Judge();
    if (m_state == LineState::Copying) m_output.ReceiveLineBreak(Range<uint32_t>{position, position});
    m_lastSeek = position;
    m_collected = 0;
    m_state = LineState::Collecting;
}
