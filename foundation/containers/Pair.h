// Pair<A, B>: a record {first, second}; a Pair of two StringPL serves as an
// attribute {name, value}. A plain value, copyable when its members are.
#pragma once

#include <utility>

template <typename A, typename B>
struct Pair {
    A first{};
    B second{};

    Pair() = default;
    Pair(const A& a, const B& b) : first(a), second(b) {}
};

template <typename A, typename B>
bool operator==(const Pair<A, B>& a, const Pair<A, B>& b) {
    return a.first == b.first && a.second == b.second;
}
