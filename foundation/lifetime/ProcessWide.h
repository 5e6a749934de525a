// ProcessWide: the one form of a process-wide object (a manager, a registry,
// a lock, a hook table reached through a The() accessor). It is made on
// first use, from whichever thread asks first (C++ makes the function-local
// static thread-safe), and never destroyed: its destructor never runs at
// exit, so no thread still running at exit finds it gone, and no work
// hides in a destructor. Work the object owes at the end of a run (saving
// its state, its last debug line) belongs to the agent's shutdown sequence.
//
//     Widget& Widget::The() {
//         static ProcessWide<Widget> widget;
//         return *widget;
//     }
//
// Constructor arguments pass through: `static ProcessWide<Lock> lock{path};`.
// Tests that need a fresh object make their own instance; they never
// replace the process-wide one.
#pragma once

#include <new>
#include <utility>

template <typename T>
class ProcessWide {
public:
    template <typename... Arguments>
    explicit ProcessWide(Arguments&&... arguments) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Arguments>(arguments)...);
    }
    // Deliberately leaves the object alive: see above.
    ~ProcessWide() = default;
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    T& operator*() noexcept { return *Object(); }
    T* operator->() noexcept { return Object(); }

private:
    T* Object() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }

    alignas(T) unsigned char m_storage[sizeof(T)];
};
