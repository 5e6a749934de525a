#include "questiontools/QuestionAreaText.h"

#include <algorithm>
#include <iterator>

std::string QuestionAreaText::FromFile(ConstData bytes) {
    const char* begin = bytes.Chars();
    const char* end = begin + bytes.Length();
    end = std::find(begin, end, '\0');
    std::string text;
    text.reserve(static_cast<size_t>(end - begin));
    std::remove_copy(begin, end, std::back_inserter(text), '\r');
    return text;
}

std::string QuestionAreaText::FileNameOf(std::string_view field) {
    if (field.size() <= cFileNamePrefix.size()) return {};
    return std::string(field.substr(cFileNamePrefix.size()));
}
