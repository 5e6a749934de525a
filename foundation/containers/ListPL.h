// ListPL<T>: the portable layer's singly linked list. Each item is a heap
// copy owned by the list; the list keeps one enumeration cursor (ResetEnum,
// IsNext, GetNext) and sorts stably with a merge sort. A list and its cursor
// belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/errors/ExceptionPL.h"

// An enumeration read past the end of its list.
class NoMoreItemsException : public ExceptionPL {
public:
    NoMoreItemsException() : ExceptionPL("A ListPL iterator walked off the end of the list.") {}
    ZIV_EXCEPTION_NAME(NoMoreItemsException)
};

template <typename T>
class ListPL {
public:
    struct LinkedListItem {
        LinkedListItem* next;
        T value;
    };

    ListPL() = default;
    ListPL(const ListPL&) = delete;
    ListPL& operator=(const ListPL&) = delete;
    virtual ~ListPL() { MakeEmpty(); }

    // Adds a copy at the end and returns it; the cursor does not move.
    virtual T& Append(const T& value) {
        LinkedListItem* item = new LinkedListItem{nullptr, value};
        if (m_last) {
            m_last->next = item;
        } else {
            m_first = item;
        }
        m_last = item;
        ++m_length;
        return item->value;
    }

    // Puts the cursor on the first item.
    virtual void ResetEnum() const { m_cursor = m_first; }
    // True while the cursor is on an item.
    bool IsNext() const { return m_cursor != nullptr; }
    // The item under the cursor, moving the cursor on. Throws
    // NoMoreItemsException when the cursor is past the end.
    const T& GetNext() const { return Advance()->value; }
    T& GetNext() { return Advance()->value; }

    int32_t GetLength() const { return m_length; }

    // Stable sort by compare (negative, 0 or positive, as strcmp); the
    // cursor is cleared, so an enumeration starts again with ResetEnum.
    // Throws std::bad_alloc, the list then unchanged.
    template <typename Compare>
    void Sort(Compare compare) {
        if (m_length < 2) return;
        const int32_t count = m_length;
        std::unique_ptr<LinkedListItem*[]> items(new LinkedListItem*[count]);
        std::unique_ptr<LinkedListItem*[]> scratch(new LinkedListItem*[count]);
        int32_t i = 0;
        for (LinkedListItem* item = m_first; item; item = item->next) items[i++] = item;
        MergeSort(items.get(), scratch.get(), 0, count - 1, compare);
        for (i = 0; i + 1 < count; ++i) items[i]->next = items[i + 1];
        items[count - 1]->next = nullptr;
        m_first = items[0];
        m_last = items[count - 1];
        m_cursor = nullptr;
    }

    // Top-down merge sort of items[lo..hi] (both included); on ties the left
    // item comes first, so equal items keep their order.
    template <typename Compare>
    static void MergeSort(LinkedListItem** items, LinkedListItem** scratch, int32_t lo, int32_t hi, Compare compare) {
        if (hi <= lo) return;
        if (hi == lo + 1) {
            if (compare(items[lo]->value, items[hi]->value) > 0) std::swap(items[lo], items[hi]);
            return;
        }
        const int32_t mid = lo + (hi - lo) / 2;
        MergeSort(items, scratch, lo, mid, compare);
        MergeSort(items, scratch, mid + 1, hi, compare);
        for (int32_t k = lo; k <= hi; ++k) scratch[k] = items[k];
        int32_t left = lo;
        int32_t right = mid + 1;
        for (int32_t k = lo; k <= hi; ++k) {
            const bool takeRight =
                left > mid || (right <= hi && compare(scratch[left]->value, scratch[right]->value) > 0);
            items[k] = takeRight ? scratch[right++] : scratch[left++];
        }
    }

    // Frees every item; length 0, cursor cleared.
    void MakeEmpty() {
        LinkedListItem* item = m_first;
        while (item) {
            LinkedListItem* next = item->next;
            delete item;
            item = next;
        }
        m_length = 0;
        m_first = nullptr;
        m_last = nullptr;
        m_cursor = nullptr;
    }

private:
    LinkedListItem* Advance() const {
        if (!m_cursor) throw NoMoreItemsException();
        LinkedListItem* item = m_cursor;
        m_cursor = item->next;
        return item;
    }

    int32_t m_length = 0;
    LinkedListItem* m_first = nullptr;
    LinkedListItem* m_last = nullptr;
    mutable LinkedListItem* m_cursor = nullptr;
};
