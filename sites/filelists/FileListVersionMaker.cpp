/*
 * Turns runs of digits into version parts byte by byte, keeping the open run in members so that it
 * may be split over several Receive calls.
 */
#include "sites/filelists/FileListVersionMaker.h"

namespace {

constexpr uint64_t cLargestPart = 0xFFFFFFFFu;

}  // namespace

void FileListVersionMaker::Start() {
    m_count = 0;
    m_value = 0;
    m_inRun = false;
}

void FileListVersionMaker::Receive(ConstData data) {
    for (uint32_t i = 0; i < data.Length(); ++i) {
        const byte c = data[i];
        if (c < '0' || c > '9') {
            EndRun();
            continue;
        }
        m_inRun = true;
        // Saturated, so the value never wraps however long the run is.
        m_value = m_value * 10 + (c - '0');
        // The cap is 4294967296, one above the largest part; another digit makes at most
        // 42949672969, which 64 bits hold easily.
        if (m_value > cLargestPart) m_value = cLargestPart + 1;
    }
}

void FileListVersionMaker::ReceiveEnd() {
    // The text may end on a digit: after "4-7" the 7 is still open and would be lost without this.
    EndRun();
    if (!m_target) return;
    for (uint32_t i = m_count; i < ManyVersion::fixedSize; ++i) m_target->parts[i] = 0;
}

void FileListVersionMaker::EndRun() {
    if (!m_inRun) return;
    m_inRun = false;
    const uint32_t part = static_cast<uint32_t>(m_value > cLargestPart ? cLargestPart : m_value);
    m_value = 0;
    if (!m_target || m_count == ManyVersion::fixedSize) return;
    m_target->parts[m_count++] = part;
}
