// LoadRequest: the UI asks for a page by its link (answered with a
// PageAvailable). A plain value.
#pragma once

#include <string>
#include <utility>

#include "uilink/messages/XMLMessageBinding.h"

class LoadRequest {
public:
    static constexpr const char* cXMLTag = "LoadRequest";

    LoadRequest() = default;
    LoadRequest(std::string href, std::string pageName) : m_href(std::move(href)), m_pageName(std::move(pageName)) {}

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "HREF", self.m_href);
        XMLSerialize(archive, "PageName", self.m_pageName);
    }

    std::string m_href;      // local 8-bit text
    std::string m_pageName;  // local 8-bit text
};
