// Text exchanged with the Python oracles: bytes go to an oracle, and come back,
// as lower-case hex so that any byte survives a text line or a command-line
// argument; answer lines are compared with ours one for one. Header only; pure
// functions except the two that run an oracle and record test failures.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

// Two lower-case hex digits a byte; "" for no bytes.
inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// As Hex, but "-" for no bytes: how the oracles spell an empty field.
inline std::string HexOrDash(std::string_view bytes) { return bytes.empty() ? "-" : Hex(bytes); }

// One request line of a line-driven oracle: "op hex\n" ("op -\n" for no bytes).
inline std::string HexLine(const char* op, std::string_view bytes) {
    return std::string(op) + ' ' + HexOrDash(bytes) + '\n';
}

// The bytes of a hex text, read in pairs of digits (an odd last digit is ignored).
inline std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs the Python oracle script with args, each input sent as one hex line,
// and returns its output lines, one per input. Expects exit status 0 and one
// line per input; on a shortfall the missing answers are empty.
inline std::vector<std::string> OracleLines(const std::string& script, const std::vector<std::string>& args,
                                            const std::vector<std::string>& inputs) {
    std::string stdinText;
    for (const auto& input : inputs) stdinText += Hex(input) + "\n";
    const ProcessResult result = RunPython(script, args, stdinText);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> answers;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    EXPECT_EQ(answers.size(), inputs.size());
    answers.resize(inputs.size());
    return answers;
}

// Sends the request lines to the Python oracle script and expects its answer
// lines to equal ours, one for one; each mismatch names its request line.
inline void ExpectOracleAgrees(const std::string& script, const std::string& requests,
                               const std::vector<std::string>& ours) {
    const ProcessResult result = RunPython(script, {}, requests);
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream answers(result.output);
    std::istringstream asked(requests);
    std::string expected, request;
    for (const std::string& text : ours) {
        ASSERT_TRUE(std::getline(answers, expected));
        std::getline(asked, request);
        SCOPED_TRACE(request);
        EXPECT_EQ(text, expected);
    }
}

}  // namespace testsupport
