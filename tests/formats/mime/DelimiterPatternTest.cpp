// The delimiter-line search: the wide path against memmem on random runs of
// lines holding delimiters at line starts, inside lines, cut short at the end
// of the run, and near misses that share the prefix's first and last bytes;
// random boundaries, search starts and alignments.
#include "formats/mime/DelimiterPattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomRun(std::mt19937& random, const std::string& prefix) {
    static const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string run;
    const int lines = static_cast<int>(random() % 40);
    for (int i = 0; i < lines; ++i) {
        switch (random() % 8) {
        case 0:  // a delimiter line
            run += prefix + (random() % 2 ? "--" : "");
            break;
        case 1:  // the prefix inside a line
            run += "x" + prefix;
            break;
        case 2: {  // a near miss: one byte changed
            std::string miss = prefix;
            miss[random() % miss.size()] ^= 1;
            run += miss;
            break;
        }
        default:
            run += std::string(random() % 90, random() % 3 ? 'a' : '-');
        }
        run += breaks[random() % 4];
    }
    // Sometimes the run ends inside a delimiter.
    if (random() % 3 == 0) run += prefix.substr(0, random() % (prefix.size() + 1));
    return run;
}

TEST(DelimiterPattern, FindsDelimiterLinesAsMemmemDoes) {
    std::mt19937 random(29);
    for (int round = 0; round < 4000; ++round) {
        std::string boundary(random() % 12, 'q');
        for (char& c : boundary) c = "=-_ab."[random() % 6];
        if (random() % 20 == 0) boundary = std::string(DelimiterPattern::cMaxBoundaryLength, '=');
        const DelimiterPattern pattern{ConstData(boundary)};
        const std::string prefix = "--" + boundary;
        const std::string run = RandomRun(random, prefix);
        const size_t shift = random() % 32;
        // Exactly as long as needed, so that a read past the run is caught.
        std::vector<byte> buffer(shift, '\n');
        buffer.insert(buffer.end(), run.begin(), run.end());
        const byte* const start = buffer.data() + shift;
        const byte* const end = start + run.size();
        const byte* from = start + (run.empty() || random() % 2 ? 0 : random() % run.size());
        SCOPED_TRACE(::testing::Message() << "round " << round << ", boundary " << boundary << ", " << run.size()
                                          << " bytes from " << (from - start) << ", shift " << shift);
        // Every delimiter line of the run, one after the other.
        while (true) {
            const byte* const plain = pattern.FindDelimiterLinePlain(start, from, end);
            const byte* const wide = pattern.FindDelimiterLine(start, from, end);
            ASSERT_EQ(wide - start, plain - start);
            if (plain == end) break;
            from = plain + 1;
        }
    }
}

}  // namespace
