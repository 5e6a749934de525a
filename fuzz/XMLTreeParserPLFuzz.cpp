// The portable XML reader on arbitrary bytes: fed whole, fed in pieces and
// read plainly byte by byte through the state table it must build the same
// tree; the tree can be recycled by a second document,
// copied and destroyed, whatever its depth.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "formats/xml/XMLTreeParserPL.h"

namespace {

bool SameFields(const XMLElementPL& a, const XMLElementPL& b) {
    if (a.m_name != b.m_name || a.m_text != b.m_text || a.m_attributes.size() != b.m_attributes.size()) return false;
    for (size_t i = 0; i < a.m_attributes.size(); ++i) {
        if (a.m_attributes[i].first != b.m_attributes[i].first) return false;
        if (a.m_attributes[i].second != b.m_attributes[i].second) return false;
    }
    return a.GetElementList().size() == b.GetElementList().size();
}

// Walks both trees side by side with a work list, not the call stack.
bool SameTree(const XMLElementPL& a, const XMLElementPL& b) {
    std::vector<std::pair<const XMLElementPL*, const XMLElementPL*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (!SameFields(*x, *y)) return false;
        auto child = y->GetElementList().begin();
        for (const XMLElementPL& other : x->GetElementList()) pending.emplace_back(&other, &*child++);
    }
    return true;
}

bool SameRoot(const XMLTreeParserPL& a, const XMLTreeParserPL& b) {
    if (!a.m_root || !b.m_root) return !a.m_root && !b.m_root;
    return SameTree(*a.m_root, *b.m_root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > UINT32_MAX) return 0;
    // The first byte picks the piece size of the second feeding.
    const size_t piece = 1 + data[0] % 16;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const uint32_t length = static_cast<uint32_t>(size - 1);

    XMLTreeParserPL whole;
    whole.Parse(text, length);
    XMLTreeParserPL pieces;
    for (uint32_t at = 0; at < length; at += piece) {
        pieces.Parse(text + at, static_cast<uint32_t>(std::min<size_t>(piece, length - at)));
    }
    if (!SameRoot(whole, pieces)) std::abort();
    XMLTreeParserPL plain;
    plain.ParsePlain(text, length);
    if (!SameRoot(whole, plain) || whole.CurrentState() != plain.CurrentState()) std::abort();

    if (whole.m_root) {
        const XMLElementPL copy(*whole.m_root);
        if (!SameTree(copy, *whole.m_root)) std::abort();
        (void)whole.m_root->GetAttribute("id");
    }
    // A complete document read next through the recycled tree gives the tree
    // a fresh parser builds (when the input left no tag, comment or
    // reference half read).
    if (whole.CurrentState() != SimpleXMLParserPL::readingText) return 0;
    whole.Reset();
    XMLTreeParserPL fresh;
    const char* second = "<r><a x=\"1\">t</a></r>";
    whole.Parse(second, 22);
    fresh.Parse(second, 22);
    if (!SameRoot(whole, fresh)) std::abort();
    return 0;
}
