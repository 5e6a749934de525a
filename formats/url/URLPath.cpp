/*
 * Splits the relative part of a path into segments and walks them in either direction without
 * copying. A loop keeps the bounds of that part and the current component, whose two ends are all
 * a step needs to find its neighbour. Path equality runs two loops side by side.
 */
#include "formats/url/URLPath.h"

#include <algorithm>

#include "formats/url/URLEncodedData.h"

const URLPathComponent URLPathComponent::dot(ConstData("."));
const URLPathComponent URLPathComponent::dotDot(ConstData(".."));

void URLPathComponent::Scan(const byte* begin, const byte* end) {
    const byte* semicolon = std::find(begin, end, ';');
    // With no ';' the parameters are an empty range at the segment's end, so End() still holds for
    // the loop.
    m_name = ConstData(begin, semicolon);
    m_parameters = ConstData(semicolon, end);
}

bool operator==(const URLPathComponent& a, const URLPathComponent& b) {
    return URLEncodedData(a.Name()) == URLEncodedData(b.Name()) && a.Parameters() == b.Parameters();
}

bool operator==(const URLPath& a, const URLPath& b) {
    if (a.Text() == b.Text()) return true;
    if (a.IsAbsolute() != b.IsAbsolute()) return false;
    URLPathLoop p(a, URLPathLoop::AtStart);
    URLPathLoop q(b, URLPathLoop::AtStart);
    for (; !p.IsFinished() && !q.IsFinished(); ++p, ++q)
        if (*p != *q) return false;
    // For "a" against "a/b" one loop ends first, so they differ.
    return p.IsFinished() && q.IsFinished();
}

URLPathLoop::URLPathLoop(const URLPath& path, Start where)
    : m_begin(path.RelativePart().Start()), m_end(path.RelativePart().End()), m_finished(m_begin == m_end) {
    if (m_finished) return;
    if (where == AtStart) {
        m_current.Scan(m_begin, std::find(m_begin, m_end, '/'));
        return;
    }
    const byte* last = m_end;
    while (last != m_begin && last[-1] != '/') --last;
    m_current.Scan(last, m_end);
}

URLPathLoop& URLPathLoop::operator++() {
    if (m_finished) return *this;
    // Tested before skipping the '/': in "a/" the first step lands on an empty component at m_end,
    // the second finishes.
    if (m_current.End() == m_end) {
        m_finished = true;
        return *this;
    }
    const byte* next = m_current.End() + 1;
    m_current.Scan(next, std::find(next, m_end, '/'));
    return *this;
}

URLPathLoop& URLPathLoop::operator--() {
    if (m_finished) return *this;
    if (m_current.Begin() == m_begin) {
        m_finished = true;
        return *this;
    }
    const byte* previousEnd = m_current.Begin() - 1;
    const byte* previous = previousEnd;
    while (previous != m_begin && previous[-1] != '/') --previous;
    m_current.Scan(previous, previousEnd);
    return *this;
}

bool URLPathLoop::operator==(const URLPathLoop& other) const {
    // A finished loop may still hold its last component, so the begins can't decide here.
    if (m_finished || other.m_finished) return m_finished == other.m_finished;
    return m_current.Begin() == other.m_current.Begin();
}
