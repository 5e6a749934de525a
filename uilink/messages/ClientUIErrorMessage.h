// ClientUIErrorMessage: the UI program reports a failure: code 1 when the X
// toolkit warns that a font is missing, 2 when a dialog could not be built,
// with a text for the log. A plain value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilink/messages/XMLMessageBinding.h"

class ClientUIErrorMessage {
public:
    enum ErrorCode : uint32_t { cNoError = 0, cFontError = 1, cDialogError = 2 };

    static constexpr const char* cXMLTag = "ClientUIErrorMessage";

    ClientUIErrorMessage() = default;
    ClientUIErrorMessage(ErrorCode code, std::string debugString)
        : m_debugString(std::move(debugString)), m_errorCode(code) {}

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "DebugString", self.m_debugString);
        XMLSerialize(archive, "ErrorCode", self.m_errorCode);
    }

    std::string m_debugString;  // local 8-bit text
    uint32_t m_errorCode = cNoError;
};
