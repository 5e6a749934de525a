// FormatPlan: a translation checked against its key once, when its file is
// loaded, and cut into pieces: literal and reserved texts to copy, and the
// places of the key's free variables (by their order in the key). Composing
// a text from a plan then copies pieces and values into one allocation, with
// no walk over the key or the translation. A plan is made only where binding
// and composing would succeed with that many values; every other text (a
// faulty key or translation, a key naming a free variable twice) has none
// and takes the plain path, which settles its result or its exception.
// Views only: the pieces point into the translation's bytes and the static
// reserved texts. Built with its set, then read by the set's one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/AutoUString.h"
#include "foundation/text/UStringRef.h"

struct FormatPlanPiece {
    // A value: argument is the index of the key's free variable; else
    // begin and length are the text to copy.
    static constexpr uint32_t cLiteral = UINT32_MAX;
    const uint8_t* begin;
    uint32_t length;
    uint32_t argument;
};

struct FormatPlan {
    const FormatPlanPiece* pieces = nullptr;
    uint32_t pieceCount = 0;
    uint32_t arguments = 0;      // the key's free variables
    uint32_t literalLength = 0;  // the bytes of the literal pieces together
};

// Appends format's pieces to pieces and sets arguments and literalLength
// (pieces itself is left for the caller to point, once the vector holds
// every plan). Returns false, with pieces as it was, when key or format
// would not compose or key names a free variable twice. Throws
// std::bad_alloc only.
bool MakeFormatPlan(UStringRef<UTF8> key, UStringRef<UTF8> format, std::vector<FormatPlanPiece>& pieces,
                    FormatPlan& plan);

// The text of the plan with values[i] for the key's i-th free variable;
// values holds plan.arguments entries. An empty result is an owned empty
// text, as the plain path gives. Throws std::bad_alloc only.
AutoUString<UTF8> ComposeFromPlan(const FormatPlan& plan, const UStringRef<UTF8>* values);
