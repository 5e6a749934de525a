// Nested MIME inputs for the nesting-limit tests of every reader: written by
// Python's email generator (tests/oracles/nested_mime.py) where the depth
// allows, and, for the deep ones (Python's generator recurses once per
// level), by the header writer here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

// Python's writer of a nest of the kind ("mixed", "digest", "module",
// "container", ...) levels deep, given input on its standard input.
inline std::string NestedByPython(const std::string& kind, uint32_t levels, const std::string& input = "") {
    const ProcessResult made = RunPython("oracles/nested_mime.py", {kind, std::to_string(levels)}, input);
    EXPECT_EQ(made.exitCode, 0);
    return made.output;
}

// levels - 1 multipart/<subtype> headers, each opening its only part, with
// no closing delimiters (each part ends at the end of the stream); the
// caller adds the innermost entity.
inline std::string NestedMultipartHeads(const std::string& subtype, uint32_t levels, const std::string& eol = "\n") {
    std::string text;
    for (uint32_t level = 1; level < levels; ++level) {
        const std::string boundary = "b" + std::to_string(level) + "z";
        text += "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"" + eol + eol + "--" +
                boundary + eol;
    }
    return text;
}

// The innermost entity of the nests above.
inline const std::string cTextLeaf = "Content-Type: text/plain\n\nleaf\n";

}  // namespace testsupport
