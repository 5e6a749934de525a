#include "foundation/errors/ExceptionPL.h"

#include <cstring>
#include <new>

namespace {

char* CopyText(const char* text) {
    if (!text) text = "";
    size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

ExceptionPL::ExceptionPL() : m_message(CopyText("")) {}

ExceptionPL::ExceptionPL(const char* text) : m_message(CopyText(text)) {}

ExceptionPL::ExceptionPL(const ExceptionPL& other)
    : DebuggableException(other), m_message(CopyText(other.m_message)) {}

ExceptionPL& ExceptionPL::operator=(const ExceptionPL& other) {
    if (this == &other) return *this;
    char* copy = CopyText(other.m_message);
    delete[] m_message;
    m_message = copy;
    return *this;
}

ExceptionPL::~ExceptionPL() { delete[] m_message; }
