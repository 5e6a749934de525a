// One action item of a kind written by Python's email generator into its
// own content file (action_items.py next to this file), with the byte
// offsets Python reports for it: "item" its range in the file, "top", and
// "bodyN"/"partN" counted from the item's first byte. The content file is
// open as a MessageFile of no site. Single-threaded test helper.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "evaluation/content/MessageFile.h"
#include "foundation/strings/FileLocation.h"
#include "support/TestSupport.h"

namespace actionitems {

using Span = std::pair<uint32_t, uint32_t>;

class Fixture {
public:
    Fixture(const testsupport::TempDir& dir, const std::string& kind) : m_path(dir / (kind + ".zkm")) {
        const testsupport::ProcessResult made = testsupport::RunPython("actions/items/action_items.py", {kind, m_path});
        EXPECT_EQ(made.exitCode, 0) << kind;
        std::istringstream lines(made.output);
        std::string name;
        uint32_t start = 0, end = 0;
        while (lines >> name >> start >> end) m_spans[name] = {start, end};
        m_file = std::make_unique<MessageFile>(nullptr, FileLocation(m_path.c_str()));
    }

    // A span Python reported; a missing name fails the test and gives {0, 0}.
    Span operator[](const std::string& name) const {
        const auto found = m_spans.find(name);
        EXPECT_NE(found, m_spans.end()) << name;
        return found == m_spans.end() ? Span{} : found->second;
    }
    MessageFile& File() { return *m_file; }
    const std::string& Path() const { return m_path; }
    std::string ItemBytes() const {
        const Span item = (*this)["item"];
        return testsupport::ReadWholeFile(m_path).substr(item.first, item.second - item.first);
    }

private:
    std::string m_path;
    std::map<std::string, Span> m_spans;
    std::unique_ptr<MessageFile> m_file;
};

}  // namespace actionitems
