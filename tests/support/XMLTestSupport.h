// Helpers for the XML tests: receivers that record what the writers send,
// a plain tree both readers' trees convert into for comparison, and
// xmllint as the independent judge of well-formedness. One thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/xml/XMLElement.h"
#include "formats/xml/XMLElementPL.h"
#include "foundation/streams/LineReceiver.h"
#include "foundation/text/UStringRef.h"
#include "foundation/text/UTextReceiver.h"

namespace testsupport {

inline UStringRef<UTF8> U8(const char* text) { return EncodingCast<UStringRef<UTF8>>(text); }
inline UStringRef<UTF8> U8(const std::string& text) { return EncodingCast<UStringRef<UTF8>>(text); }
inline std::string Str(UStringRef<UTF8> text) { return EncodingCast<std::string>(text); }

// Collects the text and counts the calls.
class TextRecorder : public UTextReceiver<UTF8> {
public:
    void Start(const UTF8&) override { ++starts; }
    void Receive(ConstArrayOf<uint8_t> piece) override {
        pieces.emplace_back(reinterpret_cast<const char*>(piece.begin), piece.Length());
        text += pieces.back();
    }
    void ReceiveEnd() override { ++ends; }

    int starts = 0;
    int ends = 0;
    std::vector<std::string> pieces;
    std::string text;
};

// Collects the text with each line break as one line feed.
class LineRecorder : public LineReceiver {
public:
    void Start(uint32_t position) override {
        ++starts;
        startPosition = position;
    }
    void Receive(ConstData piece) override {
        pieces.push_back(MakeString(piece));
        text += pieces.back();
    }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        if (!lineBreak.IsEmpty()) ++nonEmptyBreaks;
        text += '\n';
    }
    void ReceiveEnd(uint32_t) override { ++ends; }

    int starts = 0;
    int ends = 0;
    int nonEmptyBreaks = 0;
    uint32_t startPosition = 99;
    std::vector<std::string> pieces;
    std::string text;
};

// A reader-independent tree: attributes by name, text, children in order.
struct PlainElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<PlainElement> children;

    friend bool operator==(const PlainElement&, const PlainElement&) = default;
};

PlainElement Plain(const XMLElement& element);
PlainElement Plain(const XMLElementPL& element);
// An indented rendering for failure messages.
std::string Describe(const PlainElement& element, int depth = 0);

// xmllint --noout on the document: 0 when it is well formed.
int XmllintStatus(const std::string& document);

}  // namespace testsupport
