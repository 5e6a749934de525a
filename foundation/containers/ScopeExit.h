// ScopeExit: runs a callable when the scope that holds it ends, however it
// ends (return or exception), unless Release was called first. Rollbacks
// ("undo this unless we get to the end") are written as
//
//     ScopeExit removeTemporary([&] { Unlink(temporary); });
//     ... work that may throw ...
//     removeTemporary.Release();   // success: keep it
//
// instead of a catch that undoes and rethrows. The callable must not throw:
// it runs during unwinding, where a second exception ends the process. Not
// copyable or movable; owned by its scope, on one thread.
#pragma once

#include <type_traits>
#include <utility>

template <typename Callable>
class ScopeExit {
public:
    explicit ScopeExit(Callable callable) noexcept(std::is_nothrow_move_constructible_v<Callable>)
        : callable_(std::move(callable)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_) callable_();
    }

    // The callable will not run.
    void Release() noexcept { armed_ = false; }

private:
    Callable callable_;
    bool armed_ = true;
};
