// ReferenceCounterPL: the base of objects whose copies share one resource
// and whose last holder cleans it up. The holders share a heap count, made
// when the object is first copied. The count has no lock: all holders of one
// resource stay on one thread (or are guarded by their owner's lock). A
// derived destructor asks IsLastHolder() to decide whether to clean up; the
// base destructor then releases the count.
#pragma once

#include <cstdint>

class ReferenceCounterPL {
public:
    ReferenceCounterPL() : m_count(nullptr) {}
    // Shares the count: a source without one gets a count of 1 first, then
    // the count goes up by one for the copy.
    ReferenceCounterPL(const ReferenceCounterPL& other);
    // A holder does not switch resources: derived classes would not get to
    // clean up the old one.
    ReferenceCounterPL& operator=(const ReferenceCounterPL&) = delete;
    // Lowers the count and frees it at 0.
    virtual ~ReferenceCounterPL();

    // No other holder shares the resource (no count, or a count of 1).
    bool IsLastHolder() const { return !m_count || *m_count == 1; }
    // The number of holders of the resource, this one included.
    uint32_t HolderCount() const { return m_count ? *m_count : 1; }

protected:
    // Switches this holder over to the resource other holds: lets go of its
    // own count (freed at 0), then shares other's. The derived class cleans
    // up its old resource first, when IsLastHolder() says it must. Nothing
    // happens when both already share one count, or for other == *this.
    void ShareWith(const ReferenceCounterPL& other);

private:
    mutable uint32_t* m_count;
};
