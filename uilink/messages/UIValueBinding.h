// The UI protocol's bindings of plain values to XML element content, beside
// those of formats/xml (texts, local texts, paths): XMLSave writes a value as
// the content of the element the caller has begun, XMLLoad reads it from the
// element the caller has found. Functions of their arguments; the writer and
// the element belong to the caller's thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLWriter.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"

// "true" or "false".
void XMLSave(XMLWriter& writer, bool value);
// False only for the texts "0" and "false" exactly; any other text, the
// empty one and a missing one included, is true. Never throws.
void XMLLoad(const XMLElement& element, bool& value);

// Decimal digits without sign or leading zeros ("0" for zero).
void XMLSave(XMLWriter& writer, uint16_t value);
void XMLSave(XMLWriter& writer, uint32_t value);
void XMLSave(XMLWriter& writer, uint64_t value);
// The whole text as an unsigned decimal numeral (no sign, no blanks): throws
// NotANumeral for an empty or non-digit text and NumeralTooLarge for a value
// the field cannot hold (above 65535, 4294967295 or 18446744073709551615).
// The value is unchanged when it throws.
void XMLLoad(const XMLElement& element, uint16_t& value);
void XMLLoad(const XMLElement& element, uint32_t& value);
void XMLLoad(const XMLElement& element, uint64_t& value);

// The numbered kinds of the protocol (balloon and tray modes, history modes)
// travel as their 32-bit numbers; every number reads back, named or not.
template <typename E>
    requires(std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, uint32_t>)
void XMLSave(XMLWriter& writer, E value) {
    XMLSave(writer, static_cast<uint32_t>(value));
}
template <typename E>
    requires(std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, uint32_t>)
void XMLLoad(const XMLElement& element, E& value) {
    uint32_t number = 0;
    XMLLoad(element, number);
    value = static_cast<E>(number);
}

// The mail-style date-time text with its numeric zone (TimeToText).
void XMLSave(XMLWriter& writer, const TimeObject& time);
// TextToTime of the text: throws what it throws (ParsingFailure, NoSuchDate,
// NoTimeZone, ...); the time is unchanged then.
void XMLLoad(const XMLElement& element, TimeObject& time);

// An XML Schema duration (TimeIntervalToXMLDuration, "PT0S" for zero).
void XMLSave(XMLWriter& writer, const TimeInterval& interval);
// XMLDurationToTimeInterval of the text; its ExceptionPL passes on and the
// interval is unchanged then.
void XMLLoad(const XMLElement& element, TimeInterval& interval);
