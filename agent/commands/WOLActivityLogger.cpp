#include "agent/commands/WOLActivityLogger.h"

#include "agent/commands/MACAddressToText.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "uilink/IOMan.h"

namespace {

// A line of at most cMaxLineLength characters built from pieces; what does
// not fit is cut.
class LogLine {
public:
    void Append(ConstData piece) {
        uint32_t room = WOLActivityLogger::cMaxLineLength - m_length;
        uint32_t count = piece.Length() < room ? piece.Length() : room;
        for (uint32_t i = 0; i < count; ++i) m_text[m_length++] = static_cast<char>(piece.Start()[i]);
        m_text[m_length] = '\0';
    }
    const char* CString() const { return m_text; }
    ConstData Text() const { return ConstData(m_text, m_length); }

private:
    char m_text[WOLActivityLogger::cMaxLineLength + 1] = {};
    uint32_t m_length = 0;
};

}  // namespace

void WOLActivityLogger::Configure(bool debugLogging, IOMan* manager) {
    m_debugLogging = debugLogging;
    m_manager = manager;
}

void WOLActivityLogger::Log(const Instant& now, ConstData message) {
    if (!Enabled()) return;
    LogLine line;
    line.Append(TimeToText(now, TimeZone::Local(now)));
    line.Append(": ");
    line.Append(message);
    m_manager->ITListenerLog(line.CString(), true);
}

void WOLActivityLogger::LogEntry(const Instant& now, ConstData message, const WOLEntry& entry) {
    if (!Enabled()) return;
    LogLine text;
    text.Append(message);
    text.Append(" ");
    text.Append(MACAddressToText(entry.mac));
    if (entry.pending) text.Append(", pending");
    if (entry.sent) text.Append(", sent");
    text.Append(".");
    Log(now, text.Text());
}
