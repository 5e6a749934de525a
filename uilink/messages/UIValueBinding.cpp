#include "uilink/messages/UIValueBinding.h"

#include "formats/xml/XMLTimeTexts.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/languages/TextToTime.h"

namespace {

ConstData Text(const XMLElement& element) { return EncodingCast<ConstData>(element.GetValue()); }

void WriteAscii(XMLWriter& writer, ConstData text) { writer.WriteString(UStringRef<UTF8>{text.Start(), text.End(), false}); }

// The whole text as a number of at most maximum, else NumeralTooLarge.
uint64_t ReadNumber(const XMLElement& element, uint64_t maximum) {
    const uint64_t number = ReadAsciiDecimalNumeral64(Text(element));
    if (number > maximum) throw NumeralTooLarge();
    return number;
}

}  // namespace

void XMLSave(XMLWriter& writer, bool value) { WriteAscii(writer, ConstData(value ? "true" : "false")); }

void XMLLoad(const XMLElement& element, bool& value) {
    const ConstData text = Text(element);
    value = !(text == ConstData("0") || text == ConstData("false"));
}

void XMLSave(XMLWriter& writer, uint16_t value) { XMLSave(writer, uint64_t{value}); }
void XMLSave(XMLWriter& writer, uint32_t value) { XMLSave(writer, uint64_t{value}); }
void XMLSave(XMLWriter& writer, uint64_t value) { WriteAscii(writer, MakeAsciiDecimalNumeral64(value).Text()); }

void XMLLoad(const XMLElement& element, uint16_t& value) {
    value = static_cast<uint16_t>(ReadNumber(element, UINT16_MAX));
}
void XMLLoad(const XMLElement& element, uint32_t& value) {
    value = static_cast<uint32_t>(ReadNumber(element, UINT32_MAX));
}
void XMLLoad(const XMLElement& element, uint64_t& value) { value = ReadNumber(element, UINT64_MAX); }

void XMLSave(XMLWriter& writer, const TimeObject& time) { WriteAscii(writer, TimeToText(time).Text()); }

void XMLLoad(const XMLElement& element, TimeObject& time) { time = TextToTime(Text(element)); }

void XMLSave(XMLWriter& writer, const TimeInterval& interval) {
    writer.WriteString(TimeIntervalToXMLDuration(interval).Ref());
}

void XMLLoad(const XMLElement& element, TimeInterval& interval) {
    interval = XMLDurationToTimeInterval(element.GetValue());
}
