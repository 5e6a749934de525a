/*
 * Parses the operator list text of a masthead and answers look-ups by database name.
 * LoadMastheadOperatorSet checks the version line, cuts the rest into lines, extracts the fields
 * with FieldValue and passes usable entries to AddMastheadOperator, which also marks clashing
 * entries invalid. Assignment goes through the same method, so the marks are worked out again for
 * the copy. Look-ups return references or pointers into the set's own storage, which loading,
 * adding or assigning can invalidate.
 */
#include "sites/operators/MastheadOperatorSet.h"

#include <string>

#include "foundation/bytes/Ascii.h"
#include "sites/masthead/ConstDataToUint32.h"

namespace {

constexpr uint32_t cShortestList = 11;
constexpr uint32_t cMaxSequenceNumber = 2147483647;
const ConstData cVersionLine("version=2");

bool IsWhiteSpace(byte c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of key on the line: from the end of its first occurrence to the
// next ':'; false when the key is absent, has no closing ':' or (decoding)
// holds a '%' without two hexadecimal digits.
bool FieldValue(ConstData line, ConstData key, bool percentDecode, std::string& value) {
    const std::string text(line.Chars(), line.Length());
    // Keys include both their leading ':' and '=', and the search for the end stops on a ':'
    // without consuming it. The ':' that closes one value can thus open the next key: in
    // ":seq=7:cn=Ann:" the seq value is "7" and ":cn=" is still found. The last field needs its
    // own closing ':'.
    size_t at = text.find(std::string(key.Chars(), key.Length()));
    if (at == std::string::npos) return false;
    size_t start = at + key.Length();
    size_t end = text.find(':', start);
    if (end == std::string::npos) return false;
    value.clear();
    // Decoding happens after the end was found, so an encoded "%3A" puts a ':' into the value
    // without ending it.
    for (size_t i = start; i < end; ++i) {
        byte c = static_cast<byte>(text[i]);
        if (!percentDecode || c != '%') {
            value += static_cast<char>(c);
            continue;
        }
        // Both digits must lie before the closing ':'; a value ending in "%4" fails here instead
        // of reading into the next field.
        if (i + 2 >= end || !Ascii::HexDigits().Contains(static_cast<byte>(text[i + 1])) ||
            !Ascii::HexDigits().Contains(static_cast<byte>(text[i + 2]))) {
            return false;
        }
        // The first digit fills the high four bits: "%41" gives 4 << 4 | 1, which is 65, the
        // letter 'A'.
        value += static_cast<char>(Ascii::HexDigitValue(static_cast<byte>(text[i + 1])) << 4 |
                                   Ascii::HexDigitValue(static_cast<byte>(text[i + 2])));
        i += 2;
    }
    return true;
}

ConstData AsData(const std::string& text) { return ConstData(text.data(), static_cast<uint32_t>(text.size())); }

}  // namespace

MastheadOperatorSet& MastheadOperatorSet::operator=(const MastheadOperatorSet& other) {
    // Without this test, self-assignment would clear the list it is about to copy from.
    if (this == &other) return *this;
    m_operators.clear();
    for (const MastheadOperator& op : other.m_operators) {
        // The flag goes back to text because AddMastheadOperator takes the masthead's wording;
        // "Enable" is the one value it reads as enabled.
        AddMastheadOperator(op.sequenceNumber, op.commonName.AsConstData(), op.type.AsConstData(),
                            op.databaseName.AsConstData(), op.actionsEnabled ? "Enable" : "Disable",
                            op.databaseAuthenticated);
    }
    return *this;
}

bool MastheadOperatorSet::LoadMastheadOperatorSet(const char* text, uint32_t length, bool percentDecode) {
    // Cleared before the checks, so a refused text leaves the set empty rather than holding the
    // former operators.
    m_operators.clear();
    // At least 12 bytes are needed: "version=2" with "\r\n" is exactly 11 and is refused. This
    // also makes the index just past the version line valid below.
    if (!text || length <= cShortestList) return false;
    ConstData all(text, length);
    if (!all.StartsWith(cVersionLine)) return false;
    byte afterVersion = all[cVersionLine.Length()];
    // Requiring a line end here rejects longer versions such as "version=20", which also begin
    // with the version line.
    if (afterVersion != '\r' && afterVersion != '\n') return false;

    ConstData rest = all.From(cVersionLine.Length());
    // After the white space is skipped, rest starts with another character, so the line is at
    // least one byte long and the loop moves forward on each pass. With "\r\n" endings the line
    // stops at '\r', and the next pass skips both bytes.
    while (!rest.IsEmpty()) {
        uint32_t skip = 0;
        while (skip < rest.Length() && IsWhiteSpace(rest[skip])) ++skip;
        rest = rest.From(skip);
        if (rest.IsEmpty()) break;
        const std::string remaining(rest.Chars(), rest.Length());
        size_t end = remaining.find('\r');
        if (end == std::string::npos) end = remaining.find('\n');
        if (end == std::string::npos) end = remaining.size();
        ConstData line = rest.Sub(0, static_cast<uint32_t>(end));
        rest = rest.From(static_cast<uint32_t>(end));

        std::string seq, cn, type, dbname, actions, dbis;
        // A line lacking one of these five fields is dropped by itself; later lines are still read
        // and the load still returns true.
        if (!FieldValue(line, ":seq=", percentDecode, seq) || !FieldValue(line, ":cn=", percentDecode, cn) ||
            !FieldValue(line, ":type=", percentDecode, type) ||
            !FieldValue(line, ":dbname=", percentDecode, dbname) ||
            !FieldValue(line, ":actions=", percentDecode, actions)) {
            continue;
        }
        if (cn.empty() || type.empty() || dbname.empty() || actions.empty()) continue;
        // Spaces are ignored; any other non-digit or a value beyond 32 bits reads 0.
        uint32_t number = ConstDataToUint32(AsData(seq));
        // Zero covers an unreadable number as well as a written 0, which is the number
        // AnyAdminOperator carries. "1 2" is accepted as 12, while "1x" reads 0 and drops the
        // line.
        if (number == 0 || number > cMaxSequenceNumber) continue;
        // This field is optional: when it is missing or malformed the operator is kept and counts
        // as not database authenticated.
        bool databaseAuthenticated =
            FieldValue(line, ":dbis=", percentDecode, dbis) && Ascii::EqualIgnoringCase(AsData(dbis), "true");
        AddMastheadOperator(number, AsData(cn), AsData(type), AsData(dbname), AsData(actions), databaseAuthenticated);
    }
    return true;
}

void MastheadOperatorSet::AddMastheadOperator(uint32_t sequenceNumber, ConstData commonName, ConstData type,
                                              ConstData databaseName, ConstData actions,
                                              bool databaseAuthenticated) {
    MastheadOperator added{sequenceNumber,
                           Stringy(commonName),
                           Stringy(type),
                           Stringy(databaseName),
                           actions.Length() == 6 && actions.StartsWith("Enable"),
                           true,
                           databaseAuthenticated};
    // Operators that are not database authenticated must be unique by common name and type,
    // ignoring case. On a clash both the earlier entries and the new one become invalid but stay
    // in the list; with three equal entries, all three end up invalid. Database-authenticated
    // operators neither cause nor suffer this.
    if (!databaseAuthenticated) {
        for (MastheadOperator& op : m_operators) {
            if (op.databaseAuthenticated) continue;
            if (Ascii::EqualIgnoringCase(op.commonName.AsConstData(), commonName) &&
                Ascii::EqualIgnoringCase(op.type.AsConstData(), type)) {
                op.valid = false;
                added.valid = false;
            }
        }
    }
    m_operators.push_back(added);
}

const MastheadOperator& MastheadOperatorSet::Operator(uint32_t index) const {
    if (index >= m_operators.size()) throw BadOperatorIndex();
    return m_operators[index];
}

// The first match in list order wins, and the valid flag is not consulted, so a caller that cares
// about clashes must check it on the result.
const MastheadOperator* MastheadOperatorSet::Find(ConstData name) const {
    for (const MastheadOperator& op : m_operators) {
        if (Ascii::EqualIgnoringCase(op.databaseName.AsConstData(), name)) return &op;
    }
    return nullptr;
}

const MastheadOperator& MastheadOperatorSet::FindOperator(ConstData name) const {
    const MastheadOperator* found = Find(name);
    // Falling back to the shared operator means the result alone does not say whether the name was
    // listed; ContainsOperator answers that.
    return found ? *found : MastheadOperator::AnyAdminOperator();
}

bool MastheadOperatorSet::ContainsOperator(ConstData name) const { return Find(name) != nullptr; }

bool operator==(const MastheadOperatorSet& a, const MastheadOperatorSet& b) {
    if (a.Count() != b.Count()) return false;
    // Compares position by position, so the same operators in a different order make the sets
    // unequal.
    for (uint32_t i = 0; i < a.Count(); ++i) {
        if (a.Operator(i) != b.Operator(i)) return false;
    }
    return true;
}
