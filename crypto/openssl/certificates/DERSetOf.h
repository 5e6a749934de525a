// The [1] IMPLICIT SET OF form in which certificate stacks ("CertStore.dat")
// and CRL stacks ("__revocations") are stored: identifier 0xA1
// (context-specific, constructed, tag 1), a DER length, then the DER
// elements one after another. OpenSSL 3 dropped d2i/i2d_ASN1_SET, so the
// framing is ours; the elements are still encoded and decoded by OpenSSL.
// Pure functions over the caller's spans; any thread.
//
// Writing: two or more elements come out sorted as DER orders a SET OF
// (unsigned bytes over the shorter length, a prefix before the longer); the
// caller's list is not reordered. No elements give A1 00.
// Reading: the definite form, and the indefinite one (A1 80 ... 00 00, or up
// to the end of the span); bytes after the set are ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/bytes/ConstData.h"

// The identifier octet of the form.
constexpr byte cDERSetOfIdentifier = 0xA1;

// The exact length of the form around elements of these lengths.
unsigned long DERSetOfWrittenSize(const std::vector<ConstData>& elements);

// Writes the form at the cursor and moves it past. A buffer shorter than
// DERSetOfWrittenSize is a programming error: the program ends without
// writing past it.
void WriteDERSetOf(Buffer& buffer, const std::vector<ConstData>& elements);

// Decodes one element from the start of the span and returns the bytes it
// took, or 0 when the bytes are no such element.
using DERSetOfElementReader = std::function<uint32_t(ConstData)>;

// Hands each element of the form at the start of the input, in encoding
// order, to the reader. False for an empty span, another identifier, a
// malformed length or one beyond the span, or an element the reader
// refuses; the elements handed on before stay handed on.
bool ReadDERSetOf(ConstData input, const DERSetOfElementReader& readElement);
