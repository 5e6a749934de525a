// Text exchanged with the Python oracles: bytes go to an oracle, and come back,
// as lower-case hex (support/HexText.h) so that any byte survives a text line
// or a command-line argument; answer lines are compared with ours one for one.
// Header only; the functions run an oracle and record test failures.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/HexText.h"
#include "support/TestSupport.h"

namespace testsupport {

// Runs the Python oracle script with args on the request text and returns
// its output lines, count of them. Expects exit status 0 and count lines; on
// a shortfall the missing answers are empty.
inline std::vector<std::string> OracleAnswers(const std::string& script, const std::vector<std::string>& args,
                                              const std::string& requests, size_t count) {
    const ProcessResult result = RunPython(script, args, requests);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> answers;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    EXPECT_EQ(answers.size(), count);
    answers.resize(count);
    return answers;
}

// Runs the Python oracle script with args, each input sent as one hex line,
// and returns its output lines, one per input, as OracleAnswers does.
inline std::vector<std::string> OracleLines(const std::string& script, const std::vector<std::string>& args,
                                            const std::vector<std::string>& inputs) {
    std::string stdinText;
    for (const auto& input : inputs) stdinText += Hex(input) + "\n";
    return OracleAnswers(script, args, stdinText, inputs.size());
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
