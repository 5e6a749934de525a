// SharingLink: one link of a circular doubly linked ring of all the objects
// that share one resource. A link alone points at itself; the owner of the
// link frees the shared resource when its link is the last of its ring
// (IsAlone before leaving). The ring is not guarded: all of its members
// belong to one thread at a time.
#pragma once

class SharingLink {
public:
    // A ring of one.
    SharingLink() : m_next(this), m_previous(this) {}
    // Joins other's ring, directly after other.
    SharingLink(const SharingLink& other) : m_next(other.m_next), m_previous(const_cast<SharingLink*>(&other)) {
        m_next->m_previous = this;
        m_previous->m_next = this;
    }
    // Takes other's place in its ring; other is left alone. Cheaper than a
    // copy and a leave: only the two neighbours are touched.
    SharingLink(SharingLink&& other) noexcept : m_next(this), m_previous(this) { ReplaceBy(other, *this); }
    // Leaves the current ring and takes other's place in its ring.
    SharingLink& operator=(SharingLink&& other) noexcept {
        if (&other == this) return *this;
        Unlink();
        ReplaceBy(other, *this);
        return *this;
    }
    // Leaves the current ring and joins other's.
    SharingLink& operator=(const SharingLink& other) {
        SharingLink joined(other);
        swap(joined);
        return *this;
    }
    // Leaves the ring (its neighbours are joined) and clears both pointers.
    ~SharingLink() {
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
        m_next = nullptr;
        m_previous = nullptr;
    }

    // Exchanges the places of the two links in their rings (the same ring or two).
    void swap(SharingLink& other) {
        if (&other == this) return;
        // Through stand-ins, which also covers neighbours and rings of one.
        SharingLink mine;
        SharingLink theirs;
        ReplaceBy(*this, mine);
        ReplaceBy(other, theirs);
        ReplaceBy(mine, other);
        ReplaceBy(theirs, *this);
    }

    bool IsAlone() const { return m_next == this; }
    SharingLink* Next() const { return m_next; }
    SharingLink* Previous() const { return m_previous; }

private:
    // Leaves the ring and stays a ring of one.
    void Unlink() {
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
        m_next = this;
        m_previous = this;
    }
    // Puts the lone link by in place's position; place is left alone.
    static void ReplaceBy(SharingLink& place, SharingLink& by) {
        if (place.IsAlone()) return;
        by.m_next = place.m_next;
        by.m_previous = place.m_previous;
        by.m_next->m_previous = &by;
        by.m_previous->m_next = &by;
        place.m_next = &place;
        place.m_previous = &place;
    }

    SharingLink* m_next;
    SharingLink* m_previous;
};
