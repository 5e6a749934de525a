// The XML binding of the UI protocol, shared by the agent and ZIVClientUI.
// Every message and record declares its fields once, in a static member
// template XMLFields(archive, self) that calls XMLSerialize(archive, name,
// field) per field in document order; the archive is an XMLWriter (writing,
// self const) or a const XMLElement (reading). The same list thus writes the
// fields as child elements and reads them back:
//   - writing: one element per field, named by the field's name; a null
//     NullOr writes nothing, a vector one element per entry and no wrapper;
//   - reading: every direct child named exactly (byte for byte) like the
//     field is read in document order, so the last one wins; without one the
//     field keeps what it had, a NullOr becomes null, and a vector gets one
//     new entry per child appended behind the entries it holds. Other
//     children are ignored.
// ConvertToXML makes the whole document of one message. Templates over the
// caller's values; one thread per writer and element. Reading throws what
// the value readers throw (NotANumeral, NumeralTooLarge, the time and
// duration parsers' errors, InvalidTextEncoding and the locale's conversion
// errors); nothing for absent or surplus elements.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLStringBinding.h"
#include "formats/xml/XMLValueBinding.h"
#include "formats/xml/XMLWriter.h"
#include "foundation/containers/NullOr.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/UStringBuilder.h"
#include "uilink/messages/UIValueBinding.h"

// A message or record: a type with a field list.
template <typename T>
concept XMLRecord = requires(XMLWriter& writer, const XMLElement& element, const T& saved, T& loaded) {
    T::XMLFields(writer, saved);
    T::XMLFields(element, loaded);
};

// A protocol message: a record with the name of its element, cXMLTag.
template <typename T>
concept XMLMessage = XMLRecord<T> && requires {
    { T::cXMLTag } -> std::convertible_to<const char*>;
};

// The element name of a message class: the class name, except "OfferAvailable"
// for OfferNotification and "RemoveItem" for RemoveRequest.
template <XMLMessage M>
constexpr const char* XMLTag() {
    return M::cXMLTag;
}

// The roots of the two directions: the agent writes "ClientToUI", the UI
// program "UIToClient". Readers do not look at the root's name.
namespace XMLMessageRoot {
inline constexpr const char* cClientToUI = "ClientToUI";
inline constexpr const char* cUIToClient = "UIToClient";
}  // namespace XMLMessageRoot

// ---- one value as the content of one element ---------------------------------

template <typename T>
void XMLSaveContent(XMLWriter& writer, const T& value) {
    if constexpr (XMLRecord<T>) {
        T::XMLFields(writer, value);
    } else {
        XMLSave(writer, value);
    }
}

template <typename T>
void XMLLoadContent(const XMLElement& element, T& value) {
    if constexpr (XMLRecord<T>) {
        T::XMLFields(element, value);
    } else {
        XMLLoad(element, value);
    }
}

// ---- named fields --------------------------------------------------------------

// <name>value</name>; a record's fields become the element's children.
template <typename T>
void XMLSave(XMLWriter& writer, UStringRef<UTF8> name, const T& value) {
    writer.BeginElement(name);
    XMLSaveContent(writer, value);
    writer.EndElement();
}

// Nothing when the value is null.
template <typename T>
void XMLSave(XMLWriter& writer, UStringRef<UTF8> name, const NullOr<T>& value) {
    if (!value.IsNull()) XMLSave(writer, name, value.Value());
}

// One element of the name per entry, in order, without an enclosing element.
template <typename T>
void XMLSaveContainer(XMLWriter& writer, UStringRef<UTF8> name, const std::vector<T>& entries) {
    for (const T& entry : entries) XMLSave(writer, name, entry);
}

template <typename T>
void XMLSave(XMLWriter& writer, UStringRef<UTF8> name, const std::vector<T>& entries) {
    XMLSaveContainer(writer, name, entries);
}

// Calls visit for each direct child of the element named name, in order.
template <typename Visit>
void ForEachChildNamed(const XMLElement& element, UStringRef<UTF8> name, Visit&& visit) {
    for (const XMLElement& child : element.m_children) {
        if (child.m_name.Ref() == name) visit(child);
    }
}

template <typename T>
void XMLLoad(const XMLElement& element, UStringRef<UTF8> name, T& value) {
    ForEachChildNamed(element, name, [&](const XMLElement& child) { XMLLoadContent(child, value); });
}

// With at least one child of the name: a default value read from each of
// them in turn, then set; otherwise null.
template <typename T>
void XMLLoad(const XMLElement& element, UStringRef<UTF8> name, NullOr<T>& value) {
    bool found = false;
    T loaded{};
    ForEachChildNamed(element, name, [&](const XMLElement& child) {
        XMLLoadContent(child, loaded);
        found = true;
    });
    value = found ? NullOr<T>(loaded) : NullOr<T>();
}

// One new entry per child of the name, appended; the entries already there stay.
template <typename T>
void XMLLoad(const XMLElement& element, UStringRef<UTF8> name, std::vector<T>& entries) {
    size_t count = 0;
    ForEachChildNamed(element, name, [&](const XMLElement&) { ++count; });
    entries.reserve(entries.size() + count);
    ForEachChildNamed(element, name, [&](const XMLElement& child) { XMLLoadContent(child, entries.emplace_back()); });
}

// ---- the field lists' entry points ---------------------------------------------

template <typename T>
void XMLSerialize(XMLWriter& writer, const char* name, const T& field) {
    XMLSave(writer, EncodingCast<UStringRef<UTF8>>(name), field);
}

template <typename T>
void XMLSerialize(const XMLElement& element, const char* name, T& field) {
    XMLLoad(element, EncodingCast<UStringRef<UTF8>>(name), field);
}

// The record's fields as children of the element being written.
template <XMLRecord T>
void XMLSerialize(XMLWriter& writer, const T& record) {
    T::XMLFields(writer, record);
}

// The record's fields read from the children of element.
template <XMLRecord T>
void XMLSerialize(const XMLElement& element, T& record) {
    T::XMLFields(element, record);
}

// ---- whole documents -------------------------------------------------------------

// The first capacity of a document's text; it doubles as it fills. A
// message that carries files says how large its document will about be
// (XMLSizeHint), so that a document of megabytes is not copied through a
// dozen doublings.
inline constexpr uint32_t cXMLDocumentInitialCapacity = 256;

template <typename M>
uint32_t XMLDocumentCapacity(const M& message) {
    if constexpr (requires { { message.XMLSizeHint() } -> std::convertible_to<uint64_t>; }) {
        const uint64_t hint = message.XMLSizeHint();
        if (hint > cXMLDocumentInitialCapacity) return hint < UINT32_MAX ? static_cast<uint32_t>(hint) : UINT32_MAX;
    }
    return cXMLDocumentInitialCapacity;
}

// The document of one message: the declaration with its UTF-8 encoding, the
// root, the message element under XMLTag<M>() with its fields, tab-indented
// (a line feed and one tab per open element before each start tag). Throws
// what the value writers throw (the local texts' conversion errors) and
// std::bad_alloc.
template <XMLMessage M>
AutoUString<UTF8> ConvertToXML(const M& message, const char* root = XMLMessageRoot::cClientToUI) {
    UStringBuilder<UTF8> text(XMLDocumentCapacity(message));
    XMLWriter writer(text, XMLFormatStyle{XMLFormatStyle::indented});
    writer.BeginDocument(true);
    writer.BeginElement(root);
    XMLSerialize(writer, XMLTag<M>(), message);
    writer.EndElement();
    writer.EndDocument();
    return text.TakeResult();
}

// Reads the first child of root named XMLTag<M>() into message (which the
// caller default-constructs) and returns true; false, message untouched,
// when the root has no such child. Throws what the value readers throw.
template <XMLMessage M>
bool ReadXMLMessage(const XMLElement& root, M& message) {
    const UStringRef<UTF8> tag = EncodingCast<UStringRef<UTF8>>(XMLTag<M>());
    for (const XMLElement& child : root.m_children) {
        if (child.m_name.Ref() != tag) continue;
        XMLSerialize(child, message);
        return true;
    }
    return false;
}
