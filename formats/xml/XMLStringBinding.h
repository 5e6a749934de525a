// The UI link's XML binding of standard strings in the local 8-bit
// encoding: XMLSave writes one as element content, XMLLoad reads one back
// from an element. Functions of their arguments; they depend on the process
// locale, which nobody changes while they run.
#pragma once

#include <string>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLWriter.h"

// Transcodes the text to UTF-8 and writes it as a CDATA section when the
// local text holds any of "<", "&" or ">" and no "]]>" (it then reads more
// plainly than its references), otherwise as escaped character data.
// Throws UnixPlatform::MultiByteToWideConvertError or InvalidTextEncoding
// for text the locale or UTF-8 cannot carry, before anything is written.
void XMLSave(XMLWriter& writer, const std::string& text);

// Assigns the element's value transcoded to local 8-bit text; an element
// without character data gives the empty text. Throws InvalidTextEncoding
// or UnixPlatform::WideToMultiByteConvertError; the text is then unchanged.
void XMLLoad(const XMLElement& element, std::string& text);
