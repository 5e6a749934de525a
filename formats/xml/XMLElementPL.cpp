#include "formats/xml/XMLElementPL.h"

#include <utility>

namespace {

// Returned for a missing attribute; never changed.
const StringPL cEmptyAttributeValue;

// Assignment that keeps the target's buffer when the text fits it.
void Overwrite(StringPL& target, const StringPL& text) {
    target.MakeEmpty();
    target.Append(text.AsChar(), text.GetLength());
}

// Asks for the cache lines of an element the reader will most likely reach
// soon. A document read again walks the previous one's nodes in document
// order, from heap block to heap block, and would otherwise wait for each
// node's lines in turn before it could even find the next one.
void Prefetch(const XMLElementPL& element) {
    const char* const at = reinterpret_cast<const char*>(&element);
    __builtin_prefetch(at);
    __builtin_prefetch(at + sizeof(XMLElementPL) - 1);
}

}  // namespace

XMLElementPL::XMLElementPL(const StringPL& name, const std::vector<XMLAttributePL>& attributes)
    : m_name(name), m_attributes(attributes) {}

XMLElementPL::XMLElementPL(const StringPL& name, const XMLAttributePointers& attributes) : m_name(name) {
    m_attributes.reserve(attributes.size());
    for (const XMLAttributePL* attribute : attributes) m_attributes.push_back(*attribute);
}

void XMLElementPL::CopyOwnFields(const XMLElementPL& other) {
    m_name = other.m_name;
    m_attributes = other.m_attributes;
    m_text = other.m_text;
}

XMLElementPL::ElementList::iterator XMLElementPL::LiveEnd() const {
    return m_reuse ? *m_reuse : m_children.end();
}

XMLElementPL::XMLElementPL(const XMLElementPL& other) {
    CopyOwnFields(other);
    // Breadth by breadth through a work list of {source, copy}: the copies
    // live in std::list nodes, which never move, so the pointers stay valid.
    std::vector<std::pair<const XMLElementPL*, XMLElementPL*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        for (auto child = source->m_children.begin(); child != source->LiveEnd(); ++child) {
            XMLElementPL& childCopy = copy->m_children.emplace_back();
            childCopy.CopyOwnFields(*child);
            if (child->m_children.begin() != child->LiveEnd()) pending.emplace_back(&*child, &childCopy);
        }
    }
}

XMLElementPL::XMLElementPL(XMLElementPL&& other) noexcept
    : m_name(other.m_name), m_attributes(std::move(other.m_attributes)), m_text(other.m_text) {
    m_children.splice(m_children.end(), other.m_children);
    other.m_reuse.reset();
}

XMLElementPL& XMLElementPL::operator=(const XMLElementPL& other) {
    if (this == &other) return *this;
    XMLElementPL copy(other);
    return *this = std::move(copy);
}

XMLElementPL& XMLElementPL::operator=(XMLElementPL&& other) noexcept {
    if (this == &other) return *this;
    DestroyChildren();
    m_name = other.m_name;
    m_attributes = std::move(other.m_attributes);
    m_text = other.m_text;
    m_children.splice(m_children.end(), other.m_children);
    m_reuse.reset();
    other.m_reuse.reset();
    return *this;
}

XMLElementPL::~XMLElementPL() { DestroyChildren(); }

void XMLElementPL::DestroyChildren() {
    m_reuse.reset();
    // Every grandchild list is spliced onto one flat list before its parent
    // goes, so no element is destroyed while it still has children.
    ElementList doomed;
    doomed.splice(doomed.end(), m_children);
    while (!doomed.empty()) {
        XMLElementPL& first = doomed.front();
        doomed.splice(doomed.end(), first.m_children);
        doomed.pop_front();
    }
}

XMLElementPL& XMLElementPL::AddChildElement(const XMLElementPL& element) { return m_children.emplace_back(element); }

XMLElementPL& XMLElementPL::AddChildElement(const StringPL& name, const XMLAttributePointers& attributes) {
    if (m_reuse && *m_reuse != m_children.end()) {
        XMLElementPL& child = **m_reuse;
        // The child's next sibling: mostly the start tag after its subtree.
        if (++*m_reuse != m_children.end()) Prefetch(**m_reuse);
        child.Reset(name, attributes);
        return child;
    }
    return m_children.emplace_back(name, attributes);
}

void XMLElementPL::Reset(const StringPL& name, const XMLAttributePointers& attributes) {
    // The strings of the previous start tag are rewritten in place.
    Overwrite(m_name, name);
    m_attributes.resize(attributes.size());
    for (size_t i = 0; i < attributes.size(); ++i) {
        Overwrite(m_attributes[i].first, attributes[i]->first);
        Overwrite(m_attributes[i].second, attributes[i]->second);
    }
    m_text.MakeEmpty();
    m_reuse = m_children.begin();
    // The first child: mostly the next start tag.
    if (!m_children.empty()) Prefetch(m_children.front());
}

void XMLElementPL::PrefetchNextReused() const {
    if (!m_reuse || *m_reuse == m_children.end()) return;
    const XMLElementPL& next = **m_reuse;
    // The buffer headers lie just before the texts.
    __builtin_prefetch(next.m_name.AsChar() - sizeof(BufferInfo));
    __builtin_prefetch(next.m_text.AsChar() - sizeof(BufferInfo));
    if (!next.m_attributes.empty()) __builtin_prefetch(next.m_attributes.data());
}

const XMLElementPL::ElementList& XMLElementPL::GetElementList() const {
    if (m_reuse && *m_reuse != m_children.end()) {
        ElementList dropped;
        dropped.splice(dropped.end(), m_children, *m_reuse, m_children.end());
        m_reuse.reset();
        // dropped goes through the non-recursive destruction of a holder.
        XMLElementPL holder;
        holder.m_children.splice(holder.m_children.end(), dropped);
    }
    return m_children;
}

bool XMLElementPL::HasAttribute(const char* name) const {
    for (const XMLAttributePL& attribute : m_attributes) {
        if (attribute.first.EqualsIgnoringCase(name)) return true;
    }
    return false;
}

const StringPL& XMLElementPL::GetAttribute(const char* name) const {
    for (const XMLAttributePL& attribute : m_attributes) {
        if (attribute.first.EqualsIgnoringCase(name)) return attribute.second;
    }
    return cEmptyAttributeValue;
}
