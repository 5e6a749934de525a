// MastheadOperatorSet: the operators of the action-site masthead's
// "Operator-List" part, in list order. The list is text: the first line is
// exactly "version=2", then one operator per line (a line ends at the next
// CR, or at the next LF when no CR follows; white space after a line end is
// skipped), each field a key, its value and a closing ':' in any order; the
// first occurrence of a key counts, keys are case-sensitive:
//   ":seq=" (1 to 2147483647), ":cn=", ":type=", ":dbname=", ":actions="
//   (all required, not empty), ":dbis=" ("true" in any case; optional).
// A line lacking a required field is skipped. A plain value owned by its
// holder; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "sites/operators/MastheadOperator.h"

ZIV_EXCEPTION_CLASS(BadOperatorIndex, DebuggableException);

class MastheadOperatorSet {
public:
    MastheadOperatorSet() = default;
    // Empties this set, then adds every operator of the other through
    // AddMastheadOperator, which recomputes the valid flags.
    MastheadOperatorSet(const MastheadOperatorSet& other) { *this = other; }
    MastheadOperatorSet& operator=(const MastheadOperatorSet& other);

    // Empties the set first. False (and empty) for a missing or empty text,
    // one of 11 bytes or less, or one that does not begin with "version=2"
    // directly followed by CR or LF; otherwise true with every acceptable
    // line's operator (also when no line was acceptable). With percentDecode,
    // "%" and two hexadecimal digits stand for one byte, and a "%" without
    // them makes its field absent.
    bool LoadMastheadOperatorSet(const char* text, uint32_t length, bool percentDecode);

    // Appends {seq, cn, type, dbname, actions == "Enable", valid, dbis}.
    // Without dbis, every operator already here without dbis whose common
    // name and type equal these (ignoring case) is marked not valid, and so
    // is the new one when there was any.
    void AddMastheadOperator(uint32_t sequenceNumber, ConstData commonName, ConstData type, ConstData databaseName,
                             ConstData actions, bool databaseAuthenticated);

    uint32_t Count() const { return static_cast<uint32_t>(m_operators.size()); }
    // Throws BadOperatorIndex for an index not below Count().
    const MastheadOperator& Operator(uint32_t index) const;
    // The first operator whose database name equals the name ignoring case;
    // MastheadOperator::AnyAdminOperator() when none does.
    const MastheadOperator& FindOperator(ConstData name) const;
    bool ContainsOperator(ConstData name) const;
    void Clear() { m_operators.clear(); }

private:
    const MastheadOperator* Find(ConstData name) const;

    std::vector<MastheadOperator> m_operators;
};

// Same count and, position by position, equal operators.
bool operator==(const MastheadOperatorSet& a, const MastheadOperatorSet& b);
inline bool operator!=(const MastheadOperatorSet& a, const MastheadOperatorSet& b) { return !(a == b); }
