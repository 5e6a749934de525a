// The kinds of site a masthead may declare, as its registrar certifies them,
// and the bit sets of kinds a masthead signature policy accepts.
#pragma once

#include <cstdint>

// 0 until known.
using MastheadType = uint32_t;
inline constexpr MastheadType cUnknownMastheadType = 0;
inline constexpr MastheadType cProductFamilySite = 1;  // registrar "VornixSite Registrar:"
inline constexpr MastheadType cActionSite = 2;         // registrar "ActionSite Registrar:"
inline constexpr MastheadType cConsumerSite = 8;       // registrar "Site Registration"

// A bit set of MastheadType values.
using MastheadTypeSet = uint32_t;
