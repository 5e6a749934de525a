// A half-open span of positions {begin, end}, a plain value over any position
// type; line receivers get the byte positions of a line break as a
// Range<uint32_t>. Nothing is checked: begin <= end is the caller's promise.
#pragma once

template <typename Position>
struct Range {
    Position begin{};
    Position end{};

    constexpr Position Length() const { return end - begin; }
    constexpr bool IsEmpty() const { return begin == end; }
    constexpr bool Contains(Position p) const { return begin <= p && p < end; }
    friend constexpr bool operator==(const Range& a, const Range& b) = default;
};
