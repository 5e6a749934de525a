// LinkNode: the two links that put one element into an intrusive doubly
// linked list (LinkedList). The node lives inside its element, either as a
// base (class Job : public LinkNode<Job>) or as a member built with the
// element it belongs to (LinkNode<Job> m_queued{this}), so an element can be
// in as many lists as it has nodes, linking never allocates, and an element
// leaves its list in O(1) without a search. The element owns its nodes; a
// list owns none of them. A node is in one list at a time; the node and its
// list are touched by one thread (the owner of both, or whoever holds the
// lock that guards them).
#pragma once

#include <type_traits>

template <typename T>
class LinkedList;

template <typename T>
class LinkNode {
public:
    // A node that is a base of T: Value() is the T it is part of.
    LinkNode() noexcept = default;
    // A node that is a member of element: Value() is element.
    explicit LinkNode(T* element) noexcept : m_element(element) {}
    // A node destroyed while linked leaves its list first, so the list never
    // points at a dead element.
    ~LinkNode() { RemoveFromList(); }
    LinkNode(const LinkNode&) = delete;
    LinkNode& operator=(const LinkNode&) = delete;

    // Links this node just before (after) other, which is linked or a list's
    // End(). A node that was linked is moved, so re-inserting is the way to
    // reorder. other must not be this node.
    void InsertBefore(LinkNode* other) noexcept {
        RemoveFromList();
        m_next = other;
        m_previous = other->m_previous;
        m_previous->m_next = this;
        other->m_previous = this;
    }
    void InsertAfter(LinkNode* other) noexcept {
        RemoveFromList();
        m_previous = other;
        m_next = other->m_next;
        m_next->m_previous = this;
        other->m_next = this;
    }
    // Unlinks the node; nothing when it is not linked.
    void RemoveFromList() noexcept {
        if (!m_next) return;
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
        m_next = m_previous = nullptr;
    }

    bool IsLinked() const noexcept { return m_next != nullptr; }
    // The neighbours; past either end of a list they are its End(), and on a
    // node that is not linked they are null.
    LinkNode* Previous() const noexcept { return m_previous; }
    LinkNode* Next() const noexcept { return m_next; }
    // The element the node belongs to. Not for a list's End(), which belongs
    // to no element.
    T* Value() const noexcept {
        if constexpr (std::is_base_of_v<LinkNode, T>) {
            if (!m_element) return static_cast<T*>(const_cast<LinkNode*>(this));
        }
        return m_element;
    }

private:
    friend class LinkedList<T>;

    LinkNode* m_previous = nullptr;
    LinkNode* m_next = nullptr;
    T* m_element = nullptr;
};
