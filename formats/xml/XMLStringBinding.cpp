#include "formats/xml/XMLStringBinding.h"

#include "foundation/text/Transcode.h"
#include "runtime/unix/UnixLocal8Bit.h"

void XMLSave(XMLWriter& writer, const std::string& text) {
    const AutoUString<UTF8> utf8 = Transcode<UTF8, Local8Bit>(EncodingCast<UStringRef<Local8Bit>>(text));
    // One library search per byte value rather than find_first_of, which
    // tries the three bytes at every position of a long text.
    const bool hasMarkup = text.find('<') != std::string::npos || text.find('&') != std::string::npos ||
                           text.find('>') != std::string::npos;
    if (hasMarkup && text.find("]]>") == std::string::npos) {
        writer.WriteCData(utf8.Ref());
        return;
    }
    writer.WriteString(utf8.Ref());
}

void XMLLoad(const XMLElement& element, std::string& text) {
    const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(element.GetValue());
    text = EncodingCast<std::string>(local.Ref());
}
