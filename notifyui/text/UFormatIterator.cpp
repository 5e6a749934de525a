#include "notifyui/text/UFormatIterator.h"

#include "notifyui/text/FormatErrors.h"

UFormatIterator UFormatIterator::End(UStringRef<UTF8> format) {
    return UFormatIterator(format, format.end);
}

void UFormatIterator::ThrowBadFormat() { throw BadFormatStringError(); }
