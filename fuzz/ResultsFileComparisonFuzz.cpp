// The report's comparisons of stored results files and question lists:
// files another run or a damaged disk left behind, and question lists that
// come from relays. The input is cut into four files by its first three
// bytes: new results, last-reported results, the question list in use and
// the new question list. Checked: the stamping gives each property either
// its old number or the range end; a report of changes carries only lines
// of the new results and "u" markers of known statistical ids, each marker
// once in a row; the purge either fails with QuestionResultsPurgeFailed
// leaving the last-reported file byte for byte, or leaves it a
// subsequence of its old lines with no temporary file behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/analyses/AnalysisPropertyList.h"
#include "evaluation/analyses/ReportFile.h"
#include "foundation/streams/StringReceiver.h"

namespace {

const std::string& Directory() {
    static const std::string directory = [] {
        char name[] = "/tmp/ResultsFileComparisonFuzz.XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return directory;
}

std::string Write(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Directory() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    return path;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's lines, each with its line feed (the last may have none).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t at = 0;
    for (const std::string& line : whole)
        if (at < part.size() && part[at] == line) ++at;
    return at == part.size();
}

constexpr uint64_t cIds[] = {1, 7, 12, 123, 4000000000ull};
constexpr uint32_t cOld = 3, cStart = 5, cEnd = 9;

AnalysisPropertyList SampleList() {
    AnalysisPropertyList list(true);
    for (uint64_t id : cIds) list.AddAnalysisProperty(id, "http://a/s", 500, id, id % 2 == 0, false);
    list.SetReportSequence(cOld);
    return list;
}

bool IsMarker(const std::string& line, const AnalysisPropertyList& list, uint64_t& id) {
    const size_t u = line.find("u: \r\n");
    if (u == std::string::npos || u + 5 != line.size() || u == 0) return false;
    id = 0;
    for (size_t i = 0; i < u; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        id = id * 10 + (line[i] - '0');
    }
    return list.IsStatisticalProperty(id);
}

void Compare(const std::string& fresh, const std::string& last) {
    AnalysisPropertyList list = SampleList();
    std::string text;
    StringReceiver out(text);
    out.Start();
    ReportFile report(out, cStart, cEnd, true);
    report.UpdatePropertyReportSequenceNumbers(list, FileLocation(fresh.c_str()), FileLocation(last.c_str()));
    for (uint64_t id : cIds) {
        const uint32_t sequence = list.GetReportSequence(id);
        if (sequence != cOld && sequence != cEnd) __builtin_trap();
    }
    report.AddQuestionResultsDifferences(FileLocation(fresh.c_str()), list);
    const std::vector<std::string> carried = Lines(text);
    const std::vector<std::string> source = Lines(Read(fresh));
    uint64_t previousMarker = 0;
    std::vector<std::string> copied;
    for (const std::string& line : carried) {
        uint64_t id = 0;
        // A results line of a changed property may itself read like a
        // marker; only an unchanged property's marker stands for no line.
        if (IsMarker(line, list, id) && list.GetReportSequence(id) < cStart) {
            if (id == previousMarker) __builtin_trap();
            previousMarker = id;
            continue;
        }
        copied.push_back(line);
    }
    if (!IsSubsequence(copied, source)) __builtin_trap();
}

void Purge(const std::string& last, const std::string& inUse, const std::string& fresh) {
    const std::string before = Read(last);
    const std::string temporary = Directory() + "/last.tmp";
    try {
        ReportFile::PurgeRevisedQuestionResults(FileLocation(fresh.c_str()), FileLocation(inUse.c_str()),
                                                FileLocation(last.c_str()), FileLocation(temporary.c_str()));
    } catch (const QuestionResultsPurgeFailed&) {
        if (Read(last) != before) __builtin_trap();
        return;
    }
    if (!IsSubsequence(Lines(Read(last)), Lines(before))) __builtin_trap();
    if (access(temporary.c_str(), F_OK) == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    size_t cuts[3];
    size_t rest = size - 3;
    for (int i = 0; i < 3; ++i) cuts[i] = rest == 0 ? 0 : data[i] % (rest + 1);
    const uint8_t* at = data + 3;
    size_t lengths[4];
    size_t left = rest;
    for (int i = 0; i < 3; ++i) {
        lengths[i] = cuts[i] < left ? cuts[i] : left;
        left -= lengths[i];
    }
    lengths[3] = left;
    const char* names[4] = {"new", "last", "inuse", "questions"};
    std::string paths[4];
    for (int i = 0; i < 4; ++i) {
        paths[i] = Write(names[i], at, lengths[i]);
        at += lengths[i];
    }
    Compare(paths[0], paths[1]);
    Purge(paths[1], paths[2], paths[3]);
    return 0;
}
