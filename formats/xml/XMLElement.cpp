#include "formats/xml/XMLElement.h"

#include <algorithm>
#include <utility>

#include "foundation/text/AutoUString.h"

namespace {

// First room for an element's text and children: most texts of a message
// arrive in several pieces (references split them), and most elements have
// few children, so growing from one unit would reallocate several times.
constexpr size_t cFirstTextCapacity = 32;
constexpr size_t cFirstChildCapacity = 4;

}  // namespace

XMLElement::XMLElement(UStringRef<UTF8> name, const XMLAttributeMap& attributes)
    : m_name(MakeUString(name)), m_attributes(attributes) {}

XMLElement::XMLElement(const char* name, const XMLAttributeMap& attributes)
    : XMLElement(EncodingCast<UStringRef<UTF8>>(name), attributes) {}

XMLElement::XMLElement(const SharedUString<UTF8>& name, const XMLAttributeMap& attributes)
    : m_name(name), m_attributes(attributes) {}

XMLElement::XMLElement(const SharedUString<UTF8>& name, XMLAttributeMap&& attributes)
    : m_name(name), m_attributes(std::move(attributes)) {}

void XMLElement::CopyOwnFields(const XMLElement& other) {
    m_name = other.m_name;
    m_attributes = other.m_attributes;
    m_text = other.m_text;
}

XMLElement::XMLElement(const XMLElement& other) {
    CopyOwnFields(other);
    // Through a work list of {source, copy}. Each copy's children are all
    // made (the vector sized once) before any of them gets children of its
    // own, so the copy pointers on the list never move.
    std::vector<std::pair<const XMLElement*, XMLElement*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        copy->m_children.resize(source->m_children.size());
        for (size_t i = 0; i < source->m_children.size(); ++i) {
            const XMLElement& child = source->m_children[i];
            copy->m_children[i].CopyOwnFields(child);
            if (!child.m_children.empty()) pending.emplace_back(&child, &copy->m_children[i]);
        }
    }
}

XMLElement& XMLElement::operator=(const XMLElement& other) {
    if (this == &other) return *this;
    XMLElement copy(other);
    return *this = std::move(copy);
}

XMLElement& XMLElement::operator=(XMLElement&& other) noexcept {
    if (this == &other) return *this;
    DestroyChildren();
    m_name = std::move(other.m_name);
    m_attributes = std::move(other.m_attributes);
    m_text = std::move(other.m_text);
    m_children = std::move(other.m_children);
    return *this;
}

namespace {

// Subtrees up to this depth are destroyed by plain recursion, which is the
// fastest way for the shallow trees of protocol messages; below it the rest
// of a deeper tree goes through the work list. A few hundred frames of a
// destructor are far from any thread's stack size.
constexpr uint32_t cMaxRecursiveDepth = 256;
thread_local uint32_t tDestructionDepth = 0;

}  // namespace

XMLElement::~XMLElement() { DestroyChildren(); }

void XMLElement::DestroyChildren() noexcept {
    if (m_children.empty()) return;
    if (tDestructionDepth < cMaxRecursiveDepth) {
        ++tDestructionDepth;
        m_children.clear();
        --tDestructionDepth;
        return;
    }
    // Children are moved onto one flat list, each leaving its own children
    // behind it on the list, so every element dies childless.
    std::vector<XMLElement> doomed = std::move(m_children);
    m_children.clear();
    while (!doomed.empty()) {
        std::vector<XMLElement> grandchildren = std::move(doomed.back().m_children);
        doomed.pop_back();
        for (XMLElement& grandchild : grandchildren) doomed.push_back(std::move(grandchild));
    }
}

XMLElement& XMLElement::AddChildElement(const XMLElement& element) { return m_children.emplace_back(element); }

XMLElement& XMLElement::AddChildElement(XMLElement&& element) { return m_children.emplace_back(std::move(element)); }

XMLElement& XMLElement::AddChildElement(const SharedUString<UTF8>& name, const XMLAttributeMap& attributes) {
    return AddChildElement(name, XMLAttributeMap(attributes));
}

XMLElement& XMLElement::AddChildElement(const SharedUString<UTF8>& name, XMLAttributeMap&& attributes) {
    if (m_children.empty()) m_children.reserve(cFirstChildCapacity);
    return m_children.emplace_back(name, std::move(attributes));
}

void XMLElement::AppendCharacters(const UStringRef<UTF8>& text) {
    const size_t needed = m_text.size() + text.Length();
    if (needed > m_text.capacity()) m_text.reserve(std::max({needed, 2 * m_text.capacity(), cFirstTextCapacity}));
    m_text.append(reinterpret_cast<const char*>(text.begin), text.Length());
}

UStringRef<UTF8> XMLElement::GetValue() const {
    if (m_text.empty()) return UStringRef<UTF8>{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_text.data());
    return UStringRef<UTF8>{bytes, bytes + m_text.size(), true};
}

bool XMLElement::HasAttribute(UStringRef<UTF8> name) const { return m_attributes.Find(name) != m_attributes.end(); }

bool XMLElement::HasAttribute(const char* name) const { return HasAttribute(EncodingCast<UStringRef<UTF8>>(name)); }

UStringRef<UTF8> XMLElement::GetAttribute(UStringRef<UTF8> name) const {
    const auto found = m_attributes.Find(name);
    if (found == m_attributes.end()) throw NoSuchAttribute();
    return found->second.Ref();
}

UStringRef<UTF8> XMLElement::GetAttribute(const char* name) const {
    return GetAttribute(EncodingCast<UStringRef<UTF8>>(name));
}
