// What the zlib benchmarks compress: a text of the given size made of the
// words the agent's reports and content repeat, with a random letter now and
// then, so that it compresses about as well as they do. The same seed every
// time, so every program measures the same bytes. Pure; one thread at a time.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string CompressibleText(size_t size) {
    std::mt19937 random(3);
    static const char* const words[] = {"relevance ", "site ", "masthead ", "action ", "download ",
                                        "\r\n", "x-ziv-", "ActionSite ", "0", "1"};
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        if (random() % 8 == 0) {
            text += static_cast<char>('a' + random() % 26);
        } else {
            text += words[random() % 10];
        }
    }
    text.resize(size);
    return text;
}
