#include "transport/http/downloads/HttpHandler.h"

void HttpHandler::ProcessRequestHeader(Stringy& request) {
    if (m_userAgent.IsEmpty()) return;
    request += "User-Agent:";
    request += m_userAgent;
    request += "\r\n";
}
