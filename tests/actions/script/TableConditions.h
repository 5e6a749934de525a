// A parser whose conditions are answered from a table instead of by the
// relevance engine, recording every condition it is asked, in order. A
// condition missing from the table fails the test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"

template <typename Base>
class TableConditions : public Base {
public:
    using Base::Base;

    bool EvaluateCondition(ConstData condition) override {
        const std::string text = MakeString(condition);
        evaluated.push_back(text);
        const auto found = answers.find(text);
        if (found == answers.end()) {
            ADD_FAILURE() << "condition not in the table: " << text;
            return false;
        }
        return found->second;
    }

    std::map<std::string, bool> answers;
    std::vector<std::string> evaluated;
};
