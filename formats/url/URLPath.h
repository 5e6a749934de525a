// URL paths: URLPath (the path text of a URL, without query or fragment),
// URLPathComponent (one segment, split into its name and its ";" parameters)
// and URLPathLoop (a walk over the segments of a path, either way). All are
// views into text they do not own, which must outlive them; plain values,
// one thread at a time per loop.
#pragma once

#include "foundation/bytes/ConstData.h"

class URLPath {
public:
    URLPath() = default;
    explicit URLPath(ConstData text) : m_text(text) {}

    ConstData Text() const { return m_text; }
    // True when the text begins with '/'.
    bool IsAbsolute() const { return !m_text.IsEmpty() && m_text[0] == '/'; }
    // The text after the leading '/' of an absolute path; the whole text otherwise.
    ConstData RelativePart() const { return IsAbsolute() ? m_text.From(1) : m_text; }

private:
    ConstData m_text;
};

// Equal when the texts are byte-equal, or when both are absolute or both
// relative and their components are pairwise equal and end together.
bool operator==(const URLPath& a, const URLPath& b);
inline bool operator!=(const URLPath& a, const URLPath& b) { return !(a == b); }

class URLPathComponent {
public:
    URLPathComponent() = default;
    // The segment text; Scan splits it at its first ';'.
    explicit URLPathComponent(ConstData segment) { Scan(segment.Start(), segment.End()); }
    URLPathComponent(const byte* begin, const byte* end) { Scan(begin, end); }

    // Makes this the segment [begin, end).
    void Scan(const byte* begin, const byte* end);

    // The whole segment: name and parameters.
    ConstData Text() const { return ConstData(m_name.Start(), m_parameters.End()); }
    // Up to the first ';' (the whole segment when there is none); may hold escapes.
    ConstData Name() const { return m_name; }
    // From the first ';', included, to the segment's end; empty when there is no ';'.
    ConstData Parameters() const { return m_parameters; }
    const byte* Begin() const { return m_name.Start(); }
    const byte* End() const { return m_parameters.End(); }
    bool IsEmpty() const { return Begin() == End(); }

    static const URLPathComponent dot;     // "."
    static const URLPathComponent dotDot;  // ".."

private:
    ConstData m_name;
    ConstData m_parameters;
};

// Names equal after percent-decoding and parameters byte-equal: "%2e" is ".".
bool operator==(const URLPathComponent& a, const URLPathComponent& b);
inline bool operator!=(const URLPathComponent& a, const URLPathComponent& b) { return !(a == b); }

class URLPathLoop {
public:
    enum Start { AtStart, AtEnd };

    // Over the components of the path's relative part: AtStart on the first,
    // AtEnd on the last. Finished at once when the relative part is empty; a
    // path that ends in '/' has an empty last component.
    URLPathLoop(const URLPath& path, Start where);

    bool IsFinished() const { return m_finished; }
    // The component under the loop; meaningless once finished.
    const URLPathComponent& Current() const { return m_current; }
    const URLPathComponent& operator*() const { return m_current; }
    const URLPathComponent* operator->() const { return &m_current; }

    // On to the next component; finished after the last one.
    URLPathLoop& operator++();
    // Back to the previous component; finished before the first one.
    URLPathLoop& operator--();

    // Two unfinished loops are equal on components that begin at the same
    // byte; a finished loop equals only a finished loop.
    bool operator==(const URLPathLoop& other) const;
    bool operator!=(const URLPathLoop& other) const { return !(*this == other); }

private:
    const byte* m_begin;
    const byte* m_end;
    URLPathComponent m_current;
    bool m_finished;
};
