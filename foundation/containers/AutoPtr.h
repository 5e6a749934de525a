// A single-owner pointer: the AutoPtr deletes its object (through the virtual
// destructor of a polymorphic class) when it ends or is given another object.
// Handing it on moves the object and leaves the source null, so it is passed
// and returned by value with std::move or from a temporary; it is not copied.
// Like the object it owns, an AutoPtr belongs to one thread at a time.
#pragma once

#include <utility>

template <typename T>
class AutoPtr {
public:
    AutoPtr() = default;
    explicit AutoPtr(T* object) : m_object(object) {}
    AutoPtr(AutoPtr&& other) noexcept : m_object(other.Release()) {}
    // An AutoPtr of a derived class hands its object on to one of the base.
    template <typename U>
    AutoPtr(AutoPtr<U>&& other) noexcept : m_object(other.Release()) {}  // NOLINT: implicit like a pointer
    AutoPtr& operator=(AutoPtr&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    AutoPtr(const AutoPtr&) = delete;
    AutoPtr& operator=(const AutoPtr&) = delete;
    ~AutoPtr() { delete m_object; }

    T* Get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    bool IsNull() const { return m_object == nullptr; }
    explicit operator bool() const { return m_object != nullptr; }

    // Gives up the object without deleting it; the AutoPtr becomes null.
    T* Release() { return std::exchange(m_object, nullptr); }
    // Deletes the current object (if any) and takes the new one.
    void Reset(T* object = nullptr) {
        T* old = std::exchange(m_object, object);
        delete old;
    }

private:
    T* m_object = nullptr;
};
