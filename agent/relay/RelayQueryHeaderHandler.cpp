#include "agent/relay/RelayQueryHeaderHandler.h"

#include "sites/GatherManager.h"
#include "transport/http/HeaderLines.h"

RelayQueryHeaderHandler::RelayQueryHeaderHandler(std::initializer_list<const char*> names)
    : HeaderHandler(GatherManager::cAgentName), m_names(names), m_values(names.size()) {}

void RelayQueryHeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    HeaderHandler::ProcessResponseHeader(block);
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (const char* value = HeaderValueAtLineStart(block, m_names[i])) m_values[i] = TextUpToLineEnd(value);
    }
}
