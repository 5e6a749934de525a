#include "formats/xml/XMLValueBinding.h"

#include <string>

#include "formats/xml/XMLStringBinding.h"

void XMLSave(XMLWriter& writer, UStringRef<UTF8> text) { writer.WriteString(text); }
void XMLSave(XMLWriter& writer, const AutoUString<UTF8>& text) { writer.WriteString(text.Ref()); }
void XMLSave(XMLWriter& writer, const SharedUString<UTF8>& text) { writer.WriteString(text.Ref()); }
void XMLSave(XMLWriter& writer, const CopiedUString<UTF8>& text) { writer.WriteString(text.Ref()); }

void XMLSave(XMLWriter& writer, const FileLocation& location) {
    XMLSave(writer, std::string(location.FullPathName()));
}

void XMLLoad(const XMLElement& element, AutoUString<UTF8>& text) { text = MakeUString(element.GetValue()); }
void XMLLoad(const XMLElement& element, SharedUString<UTF8>& text) {
    text = SharedUString<UTF8>(MakeUString(element.GetValue()));
}
void XMLLoad(const XMLElement& element, CopiedUString<UTF8>& text) { text = CopiedUString<UTF8>(element.GetValue()); }

void XMLLoad(const XMLElement& element, FileLocation& location) {
    std::string path;
    XMLLoad(element, path);
    location = FileLocation(path.c_str());
}
