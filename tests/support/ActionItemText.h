// ActionItemText: the text of one action item as a content file holds it,
// for tests that merge actions into the content index: a multipart/related
// message with its id and the caller's header lines, whose one action part
// holds the action's header fields and, after an empty line, its script.
// Plain functions over strings; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// An action part's header fields, in the order they are written.
using ActionFields = std::vector<std::pair<std::string, std::string>>;

// The fields with name's value replaced (its first occurrence), or with the
// field added at the end when it is not there.
inline ActionFields WithActionField(ActionFields fields, const std::string& name, const std::string& value) {
    for (auto& field : fields)
        if (field.first == name) {
            field.second = value;
            return fields;
        }
    fields.emplace_back(name, value);
    return fields;
}

// header: further header lines of the item, each "Name: value\r\n".
inline std::string ActionItemText(uint64_t id, const std::string& header, const ActionFields& fields,
                                  const std::string& script) {
    std::string item = "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) + "\r\n" +
                       header + "\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\n";
    for (const auto& [name, value] : fields) item += name + ": " + value + "\r\n";
    return item + "\r\n" + script + "\r\n--R--\r\n";
}

}  // namespace testsupport
