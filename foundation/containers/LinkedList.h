// LinkedList: an intrusive doubly linked list of T, threaded through the
// LinkNode<T> each element carries, so inserting, removing and moving an
// element to the front or back take O(1) and never allocate. The list owns
// none of its elements: their owners keep them alive while linked (a node
// destroyed while linked unlinks itself), and a list destroyed first unlinks
// every node it still holds. No size is kept; count elsewhere when needed.
// One thread touches a list and its nodes (the owner's, or under one lock).
//
//     class Job : public LinkNode<Job> { ... };
//     LinkedList<Job> queue;
//     queue.Append(&job);                 // at the back
//     queue.Prepend(&job);                // moved to the front
//     for (Job* each : queue) ...         // front to back
//     job.RemoveFromList();
#pragma once

#include "foundation/containers/LinkNode.h"

template <typename T>
class LinkedList {
public:
    // Front to back, yielding T*. Removing the element an iterator is at
    // invalidates it (step first).
    class Iterator {
    public:
        explicit Iterator(const LinkNode<T>* node) noexcept : m_node(node) {}
        T* operator*() const noexcept { return m_node->Value(); }
        Iterator& operator++() noexcept {
            m_node = m_node->Next();
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return m_node == other.m_node; }

    private:
        const LinkNode<T>* m_node;
    };

    LinkedList() noexcept { m_root.m_next = m_root.m_previous = &m_root; }
    ~LinkedList() { Clear(); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    // Links node at the back (front); a node already linked, here or in
    // another list, is moved.
    void Append(LinkNode<T>* node) noexcept { node->InsertBefore(&m_root); }
    void Prepend(LinkNode<T>* node) noexcept { node->InsertAfter(&m_root); }
    // Unlinks every node; the elements are left to their owners.
    void Clear() noexcept {
        while (!IsEmpty()) m_root.m_next->RemoveFromList();
    }

    // The front (back) node; End() when the list is empty.
    LinkNode<T>* Head() const noexcept { return m_root.m_next; }
    LinkNode<T>* Tail() const noexcept { return m_root.m_previous; }
    // The node past both ends (it belongs to no element).
    const LinkNode<T>* End() const noexcept { return &m_root; }
    bool IsEmpty() const noexcept { return m_root.m_next == &m_root; }

    Iterator begin() const noexcept { return Iterator(Head()); }
    Iterator end() const noexcept { return Iterator(End()); }

private:
    LinkNode<T> m_root;
};
