// The value bindings of the UTF-8 XML writer and reader: XMLSave writes a
// value as the content of the element the caller has begun, XMLLoad reads it
// back from the element the caller has found. Texts are written as escaped
// character data; a file path as its local 8-bit text, through the UI link's
// binding for standard strings. Functions of their arguments; the writer and
// the element belong to the caller's thread.
#pragma once

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLWriter.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"

void XMLSave(XMLWriter& writer, UStringRef<UTF8> text);
void XMLSave(XMLWriter& writer, const AutoUString<UTF8>& text);
void XMLSave(XMLWriter& writer, const SharedUString<UTF8>& text);
void XMLSave(XMLWriter& writer, const CopiedUString<UTF8>& text);
// The full path name as local 8-bit text, transcoded to UTF-8: a CDATA
// section when it holds "<", "&" or ">" and no "]]>", else character data.
// Transcoding failures (UnixPlatform::MultiByteToWideConvertError,
// InvalidTextEncoding) pass to the caller.
void XMLSave(XMLWriter& writer, const FileLocation& location);

// The string becomes a copy of the element's value (the null text when the
// element has no character data).
void XMLLoad(const XMLElement& element, AutoUString<UTF8>& text);
void XMLLoad(const XMLElement& element, SharedUString<UTF8>& text);
void XMLLoad(const XMLElement& element, CopiedUString<UTF8>& text);
// The value transcoded to local 8-bit text and made into a location, so the
// path rules apply (a trailing "/" is dropped). Transcoding failures
// (InvalidTextEncoding, UnixPlatform::WideToMultiByteConvertError) pass on.
void XMLLoad(const XMLElement& element, FileLocation& location);
