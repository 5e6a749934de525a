// ReplaceRequestHeaderHandler: the header handler of the GetHttp/PostHttp
// entries. Its request lines (complete lines with CR LF, given by the caller)
// take the place of the throttle and User-Agent lines; from the response it
// captures one named header and the "date:" value besides what the base
// reads. Owned by the entry call; used on the exchange's worker thread.
#pragma once

#include "transport/http/messages/HeaderHandler.h"
#include "foundation/strings/Stringy.h"

class ReplaceRequestHeaderHandler : public HeaderHandler {
public:
    // captureName: the header to capture, lower case with its colon; an empty
    // name captures the status line. requestLines: null or empty for the
    // single line "User-Agent: Tavrel GetPostHTTP".
    ReplaceRequestHeaderHandler(const char* captureName, const char* requestLines);

    // The base's reading, then the captured value (the text after the name at
    // the block's start or a line start, blanks skipped, up to the line's
    // end) and the date. Throws what Stringy throws.
    void ProcessResponseHeader(const char* block) override;
    // Appends the request lines unchanged, or the User-Agent line.
    void ProcessRequestHeader(Stringy& request) override;

    const Stringy& CapturedValue() const { return m_capturedValue; }
    const Stringy& Date() const { return m_date; }

private:
    Stringy m_capturedValue;
    Stringy m_captureName;
    Stringy m_requestLines;
    Stringy m_date;
};
