// The "action-ui-1" flag reader.
#include "actions/items/ParseActionUIFlags.h"

#include <cstdint>

namespace {

// A cursor over the value that treats a NUL as its end.
class FlagCursor {
public:
    explicit FlagCursor(ConstData value) : m_at(value.Start()), m_end(value.End()) {}

    void SkipBlanks() {
        while (!AtEnd() && (*m_at == ' ' || *m_at == '\t')) ++m_at;
    }
    // Blanks, then "0" or "1"; false (nothing taken) for anything else.
    bool TakeFlag(uint8_t& flag) {
        SkipBlanks();
        if (AtEnd() || (*m_at != '0' && *m_at != '1')) return false;
        flag = *m_at == '1' ? 1 : 0;
        ++m_at;
        return true;
    }
    // Blanks, then a comma.
    bool TakeComma() {
        SkipBlanks();
        if (AtEnd() || *m_at != ',') return false;
        ++m_at;
        return true;
    }

private:
    bool AtEnd() const { return m_at == m_end || *m_at == '\0'; }

    const byte* m_at;
    const byte* m_end;
};

}  // namespace

bool ParseActionUIFlags(ConstData value, ActionData& data) {
    FlagCursor cursor(value);
    uint8_t flag = 0;
    if (!cursor.TakeFlag(flag)) return false;
    data.m_uiGiven = 1;
    data.m_uiRequireUser = flag;
    if (!cursor.TakeComma() || !cursor.TakeFlag(flag)) return false;
    data.m_uiPreview = flag;
    if (!cursor.TakeComma() || !cursor.TakeFlag(flag)) return false;
    data.m_uiCancellable = flag;
    return true;
}
