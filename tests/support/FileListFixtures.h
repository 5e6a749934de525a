// Site file lists for tests: a description of a list (header fields, entry
// parts) written by Python's email generator (tests/oracles/file_list.py),
// and a FileListReceiver that records what a reader delivers. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListReceiver.h"
#include "sites/filelists/STDFileItem.h"
#include "support/TestSupport.h"

namespace filelisttest {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Part {
    Fields fields;
    std::string type = "text/plain";  // empty: no Content-Type field
    std::string after;                // text after the entry's empty line
};

struct ListSpec {
    Fields headers;
    // {name, text, charset}: written through email.header.Header.
    std::vector<std::vector<std::string>> encoded;
    std::vector<Part> parts;
    std::string type = "x-directory2";
};

inline std::string JSONString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline std::string JSONFields(const Fields& fields) {
    std::string out = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ",";
        out += "[" + JSONString(fields[i].first) + "," + JSONString(fields[i].second) + "]";
    }
    return out + "]";
}

inline std::string ToJSON(const ListSpec& spec) {
    std::string out = "{\"type\":" + JSONString(spec.type) + ",\"headers\":" + JSONFields(spec.headers) + ",\"encoded\":[";
    for (size_t i = 0; i < spec.encoded.size(); ++i) {
        if (i) out += ",";
        out += "[" + JSONString(spec.encoded[i][0]) + "," + JSONString(spec.encoded[i][1]) + "," +
               JSONString(spec.encoded[i][2]) + "]";
    }
    out += "],\"parts\":[";
    for (size_t i = 0; i < spec.parts.size(); ++i) {
        const Part& part = spec.parts[i];
        if (i) out += ",";
        out += "{\"type\":" + (part.type.empty() ? std::string("null") : JSONString(part.type)) +
               ",\"fields\":" + JSONFields(part.fields);
        if (!part.after.empty()) out += ",\"after\":" + JSONString(part.after);
        out += "}";
    }
    return out + "]}";
}

// The list as Python's email generator writes it.
inline std::string WriteList(const ListSpec& spec) {
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/file_list.py", {}, ToJSON(spec));
    EXPECT_EQ(result.exitCode, 0) << ToJSON(spec);
    return result.output;
}

// An entry part with the four required fields and the extra ones.
inline Part Entry(const std::string& name, const Fields& extra = {}, const std::string& url = "") {
    Part part;
    part.fields = {{"type", "FILE"},
                   {"url", url.empty() ? "http://relay.example.com/site/" + name : url},
                   {"name", name},
                   {"modified", "Mon, 15 Jan 2024 10:30:45 +0000"}};
    for (const auto& field : extra) part.fields.push_back(field);
    return part;
}

// The seconds of "Mon, 15 Jan 2024 10:30:45 +0000".
inline constexpr int64_t cEntrySeconds = 1705314645;

// Records what a reader delivers.
class RecordingReceiver : public FileListReceiver {
public:
    void Start(const FileListHeaderSet& set) override {
        ++starts;
        headers = set;
    }
    void ReceiveFileListEntry(const STDFileItem& item) override { entries.push_back(item); }
    void ReceiveEnd() override { ++ends; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const STDFileItem& item : entries) names.emplace_back(item.Name().CString(), item.Name().GetLength());
        return names;
    }

    int starts = 0;
    int ends = 0;
    FileListHeaderSet headers;
    std::vector<STDFileItem> entries;
};

inline std::string Text(ConstData data) { return std::string(data.Chars(), data.Length()); }

}  // namespace filelisttest
